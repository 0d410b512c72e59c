#include "sim/blade/qcWakeTrail.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float FcVector::*kAxes[3] = {&FcVector::x, &FcVector::y, &FcVector::z};

}  // namespace

void qcWakeTrail::Set(u32 slot, const qsWakePoint& point)
{
    m_points[slot] = point;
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
    const qsWakePoint* points = m_points + run * kRun;
    bool finite = true;
    for (u32 axis = 0; axis < 3; ++axis) {
        float lo = points[0].position.*kAxes[axis];
        float hi = lo;
        for (u32 i = 0; i < kRun; ++i) {
            const float v = points[i].position.*kAxes[axis];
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
    for (u32 run = 0; run < kRuns; ++run) {
        if ((far >> run) & 1u) {
            continue;
        }
        for (u32 i = run * kRun; i < (run + 1) * kRun; ++i) {
            const float d = (p - m_points[i].position).LengthSquared();
            if (d < nearestSquared) {
                nearestSquared = d;
                nearest = static_cast<s32>(i);
            }
        }
    }
    return nearest;
}
