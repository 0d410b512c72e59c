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

    const qsWakePoint& operator[](u32 slot) const { return m_points[slot]; }
    const qsWakePoint* begin() const { return m_points; }
    const qsWakePoint* end() const { return m_points + kPoints; }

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

private:
    static constexpr u32 kRun = 4;
    static constexpr u32 kRuns = kPoints / kRun;
    void Bound(u32 run);

    qsWakePoint m_points[kPoints];
    // The points' positions axis by axis, for measuring a run at once.
    float m_positions[3][kPoints] = {};
    // Each run's bounds, axis by axis (lane r: run r), so that the four runs
    // are tested at once; runs holding a point that is not finite are never
    // skipped.
    float m_lo[3][kRuns] = {};
    float m_hi[3][kRuns] = {};
    u32 m_finite = (1u << kRuns) - 1u;
};

inline s32 qcWakeTrail::Nearest(const FcVector& p, float width, float& nearestSquared) const
{
    // A run whose bounds lie more than the width from p along some axis
    // holds no point nearer than the width: along that axis each point's
    // difference from p is, rounded, beyond the width too (rounding keeps
    // order), so its square is at least the width's, and adding the other
    // squares cannot make the sum smaller.
    const FcFloat4 reach(std::fabs(width));
    const FcFloat4 px(p.x);
    const FcFloat4 py(p.y);
    const FcFloat4 pz(p.z);
    u32 far = GreaterLanes(FcFloat4::Load(m_lo[0]) - px, reach) | GreaterLanes(px - FcFloat4::Load(m_hi[0]), reach);
    far |= GreaterLanes(FcFloat4::Load(m_lo[1]) - py, reach) | GreaterLanes(py - FcFloat4::Load(m_hi[1]), reach);
    far |= GreaterLanes(FcFloat4::Load(m_lo[2]) - pz, reach) | GreaterLanes(pz - FcFloat4::Load(m_hi[2]), reach);
    nearestSquared = width * width;
    s32 nearest = -1;
    // The runs left (those not far, and any not finite), lowest first.
    const u32 allRuns = (1u << kRuns) - 1u;
    for (u32 near = ~(far & m_finite) & allRuns; near != 0; near &= near - 1) {
        // (p - point).LengthSquared() of the run's four points at once.
        const u32 first = static_cast<u32>(std::countr_zero(near)) * kRun;
        const FcFloat4 dx = px - FcFloat4::Load(m_positions[0] + first);
        const FcFloat4 dy = py - FcFloat4::Load(m_positions[1] + first);
        const FcFloat4 dz = pz - FcFloat4::Load(m_positions[2] + first);
        float squared[kRun];
        (dx * dx + dy * dy + dz * dz).Store(squared);
        for (u32 i = 0; i < kRun; ++i) {
            if (squared[i] < nearestSquared) {
                nearestSquared = squared[i];
                nearest = static_cast<s32>(first + i);
            }
        }
    }
    return nearest;
}
