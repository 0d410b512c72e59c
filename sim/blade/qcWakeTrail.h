#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcFloat4.h"
#include "core/maths/FcVector.h"
#include "sim/blade/qsWakePoint.h"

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
    // squared width) when there is none.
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
