#include "sim/blade/qcWakeTrail.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float FcVector::*kAxes[3] = {&FcVector::x, &FcVector::y, &FcVector::z};

}  // namespace

void qcWakeTrail::Set(u32 slot, const qsWakePoint& point)
{
    m_points[slot] = point;
    for (u32 axis = 0; axis < 3; ++axis) {
        m_positions[axis][slot] = point.position.*kAxes[axis];
    }
    Bound(slot / kRun);
}

void qcWakeTrail::Fade(float amount)
{
    for (qsWakePoint& point : m_points) {
        point.strength = std::fmax(point.strength - amount, 0.0f);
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
            finite = finite && std::isfinite(v);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        m_lo[axis][run] = lo;
        m_hi[axis][run] = hi;
    }
    m_finite = finite ? m_finite | (1u << run) : m_finite & ~(1u << run);
}

s32 qcWakeTrail::Nearest(const FcVector& p, float width, float& nearestSquared) const
{
    // A run whose bounds lie more than the width from p along some axis
    // holds no point nearer than the width: along that axis each point's
    // difference from p is, rounded, beyond the width too (rounding keeps
    // order), so its square is at least the width's, and adding the other
    // squares cannot make the sum smaller.
    const FcFloat4 reach(std::fabs(width));
    u32 far = 0;
    for (u32 axis = 0; axis < 3; ++axis) {
        const FcFloat4 v(p.*kAxes[axis]);
        far |= GreaterLanes(FcFloat4::Load(m_lo[axis]) - v, reach) | GreaterLanes(v - FcFloat4::Load(m_hi[axis]), reach);
    }
    far &= m_finite;
    nearestSquared = width * width;
    s32 nearest = -1;
    const FcFloat4 px(p.x);
    const FcFloat4 py(p.y);
    const FcFloat4 pz(p.z);
    for (u32 run = 0; run < kRuns; ++run) {
        if ((far >> run) & 1u) {
            continue;
        }
        // (p - point).LengthSquared() of the run's four points at once.
        const u32 first = run * kRun;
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
