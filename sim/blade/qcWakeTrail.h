#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcFloat4.h"
#include "core/maths/FcVector.h"
#include "sim/blade/qsWakePoint.h"

#include <bit>
#include <cmath>

// The trail of wake points a blade leaves (a ring of kPoints slots), with
// the bounds of each run of four slots' positions, so that a blade far from
// a run does not measure its distance to each of the run's points.
class qcWakeTrail {
public:
    static constexpr u32 kPoints = 16;

    // The point in a slot (below kPoints), with its strength now.
    qsWakePoint operator[](u32 slot) const
    {
        qsWakePoint point = m_points[slot];
        point.strength = m_strengths[slot];
        return point;
    }

    // Lays a point in a slot (below kPoints).
    void Set(u32 slot, const qsWakePoint& point);
    // Every point's strength less amount, not below 0.
    void Fade(float amount);

    // The slot of the point nearest to p among those strictly nearer than
    // width (squared distances measured as FcVector::LengthSquared does;
    // on a tie the lower slot), with its squared distance; -1 (and the
    // squared width) when there is none. In the header: every blade asks of
    // every other's trail at every step.
    s32 Nearest(const FcVector& p, float width, float& nearestSquared) const;
    // True when the bounds of the whole trail prove that no point is
    // strictly nearer to p than width (Nearest would answer -1); false when
    // they cannot. Cheaper than Nearest, for the many blades far from a
    // trail.
    bool Far(const FcVector& p, float width) const;

private:
    static constexpr u32 kRun = 4;
    static constexpr u32 kRuns = kPoints / kRun;
    static constexpr u32 kAllRuns = (1u << kRuns) - 1u;
    void Bound(u32 run);

    // The points as laid; their strengths, faded every step, apart (where
    // the fading runs four at a time).
    qsWakePoint m_points[kPoints];
    float m_strengths[kPoints] = {};
    // The points' positions axis by axis, for measuring a run at once.
    float m_positions[3][kPoints] = {};
    // Each run's bounds, axis by axis (lane r: run r), so that the four runs
    // are tested at once; runs holding a point that is not finite are never
    // skipped.
    float m_lo[3][kRuns] = {};
    float m_hi[3][kRuns] = {};
    u32 m_finite = kAllRuns;
    // The whole trail's bounds (x, y, z and a spare lane), from the runs'.
    float m_trailLo[4] = {};
    float m_trailHi[4] = {};
};

inline s32 qcWakeTrail::Nearest(const FcVector& p, float width, float& nearestSquared) const
{
    // A run whose bounds lie more than the width from p along some axis
    // holds no point nearer than the width: along that axis each point's
    // difference from p is, rounded, beyond the width too (rounding keeps
    // order), so its square is at least the width's, and adding the other
    // squares cannot make the sum smaller.
    const FcFloat4 reach(std::fabs(width));
    nearestSquared = width * width;
    float best = nearestSquared;
    const FcFloat4 px(p.x);
    const FcFloat4 py(p.y);
    const FcFloat4 pz(p.z);
    u32 far = GreaterLanes(FcFloat4::Load(m_lo[0]) - px, reach) | GreaterLanes(px - FcFloat4::Load(m_hi[0]), reach);
    far |= GreaterLanes(FcFloat4::Load(m_lo[1]) - py, reach) | GreaterLanes(py - FcFloat4::Load(m_hi[1]), reach);
    far |= GreaterLanes(FcFloat4::Load(m_lo[2]) - pz, reach) | GreaterLanes(pz - FcFloat4::Load(m_hi[2]), reach);
    s32 nearest = -1;
    // The runs left (those not far, and any not finite), lowest first.
    for (u32 near = ~(far & m_finite) & kAllRuns; near != 0; near &= near - 1) {
        // (p - point).LengthSquared() of the run's four points at once.
        const u32 first = static_cast<u32>(std::countr_zero(near)) * kRun;
        const FcFloat4 dx = px - FcFloat4::Load(m_positions[0] + first);
        const FcFloat4 dy = py - FcFloat4::Load(m_positions[1] + first);
        const FcFloat4 dz = pz - FcFloat4::Load(m_positions[2] + first);
        const FcFloat4 distances = dx * dx + dy * dy + dz * dz;
        // Only the points nearer than the nearest so far can take its place;
        // they are visited in slot order, so a tie keeps the lower slot.
        u32 nearer = GreaterLanes(FcFloat4(best), distances);
        if (nearer == 0) {
            continue;
        }
        float squared[kRun];
        distances.Store(squared);
        for (; nearer != 0; nearer &= nearer - 1) {
            const u32 i = static_cast<u32>(std::countr_zero(nearer));
            if (squared[i] < best) {
                best = squared[i];
                nearest = static_cast<s32>(first + i);
            }
        }
    }
    nearestSquared = best;
    return nearest;
}

inline bool qcWakeTrail::Far(const FcVector& p, float width) const
{
    // Far along an axis from the whole trail's bounds is far along it from
    // each run's, which lie within them (rounding keeps order): each run is
    // far, as Nearest measures it. A point that is not finite leaves the
    // bounds unsure.
    if (m_finite != kAllRuns) {
        return false;
    }
    const FcFloat4 reach(std::fabs(width));
    const FcFloat4 at(p.x, p.y, p.z, 0.0f);
    const u32 far = GreaterLanes(FcFloat4::Load(m_trailLo) - at, reach) | GreaterLanes(at - FcFloat4::Load(m_trailHi), reach);
    return (far & 7u) != 0;
}
