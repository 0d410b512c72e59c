/*
 * Keeps each wake point whole and also split into strengths and per-axis positions for work four
 * at a time. Set refreshes its run's bounds through Bound, on which Nearest and Far rely; Fade
 * leaves positions alone, so the bounds stay good.
 */
#include "sim/blade/qcWakeTrail.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float FcVector::*kAxes[3] = {&FcVector::x, &FcVector::y, &FcVector::z};

}  // namespace

void qcWakeTrail::Set(u32 slot, const qsWakePoint& point)
{
    m_points[slot] = point;
    m_strengths[slot] = point.strength;
    for (u32 axis = 0; axis < 3; ++axis) {
        m_positions[axis][slot] = point.position.*kAxes[axis];
    }
    Bound(slot / kRun);
}

void qcWakeTrail::Fade(float amount)
{
    // std::fmax(s, 0) without the library call: s when above 0, else 0
    // (a NaN too), as fmax answers for every quiet s.
    for (float& strength : m_strengths) {
        const float s = strength - amount;
        strength = s > 0.0f ? s : 0.0f;
    }
}

void qcWakeTrail::Bound(u32 run)
{
    bool finite = true;
    for (u32 axis = 0; axis < 3; ++axis) {
        const float* values = m_positions[axis] + run * kRun;
        float lo = values[0];
        float hi = lo;
        for (u32 i = 0; i < kRun; ++i) {
            const float v = values[i];
            // Checked apart because std::min and std::max drop a NaN that comes after a number.
            finite = finite && std::isfinite(v);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        m_lo[axis][run] = lo;
        m_hi[axis][run] = hi;
        m_trailLo[axis] = *std::min_element(m_lo[axis], m_lo[axis] + kRuns);
        m_trailHi[axis] = *std::max_element(m_hi[axis], m_hi[axis] + kRuns);
    }
    // One bit a run: run 2, slots 8 to 11, has mask 4.
    m_finite = finite ? m_finite | (1u << run) : m_finite & ~(1u << run);
}

