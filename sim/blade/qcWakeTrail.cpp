#include "sim/blade/qcWakeTrail.h"

#include <algorithm>
#include <cmath>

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
    sBounds& bounds = m_bounds[run];
    const qsWakePoint* points = m_points + run * kRun;
    bounds.lo = points[0].position;
    bounds.hi = points[0].position;
    bounds.finite = true;
    for (u32 i = 0; i < kRun; ++i) {
        const FcVector& p = points[i].position;
        bounds.finite = bounds.finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        bounds.lo = {std::min(bounds.lo.x, p.x), std::min(bounds.lo.y, p.y), std::min(bounds.lo.z, p.z)};
        bounds.hi = {std::max(bounds.hi.x, p.x), std::max(bounds.hi.y, p.y), std::max(bounds.hi.z, p.z)};
    }
}

s32 qcWakeTrail::Nearest(const FcVector& p, float width, float& nearestSquared) const
{
    // A run whose bounds lie more than the width from p along some axis
    // holds no point nearer than the width: along that axis each point's
    // difference from p is, rounded, beyond the width too (rounding keeps
    // order), so its square is at least the width's, and adding the other
    // squares cannot make the sum smaller.
    const float reach = std::fabs(width);
    const auto beyond = [reach](float lo, float hi, float v) { return lo - v > reach || v - hi > reach; };
    nearestSquared = width * width;
    s32 nearest = -1;
    for (u32 run = 0; run < kPoints / kRun; ++run) {
        const sBounds& bounds = m_bounds[run];
        if (bounds.finite && (beyond(bounds.lo.x, bounds.hi.x, p.x) || beyond(bounds.lo.y, bounds.hi.y, p.y) ||
                              beyond(bounds.lo.z, bounds.hi.z, p.z))) {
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
