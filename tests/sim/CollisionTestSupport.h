#pragma once

// Fixtures of the collision tests: switches set for a test's lifetime,
// blades placed with a heading and a velocity, and hand-made surfaces.
#include "core/switches/FcSwitchSet.h"
#include "sim/geometry/FsTriangle.h"
#include "tests/sim/BladeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The default switch set is put back as it was when the object goes.
class ScopedSwitches {
public:
    ScopedSwitches() : m_saved(GetDefaultSwitchSet()) {}
    ~ScopedSwitches() { GetDefaultSwitchSet() = m_saved; }
    ScopedSwitches(const ScopedSwitches&) = delete;
    ScopedSwitches& operator=(const ScopedSwitches&) = delete;

private:
    FcSwitchSet m_saved;
};

// A loaded blade at p, heading (radians about y) and moving with v.
inline BladePtr MakeMovingBlade(const FcVector& p, float heading, const FcVector& v)
{
    BladePtr blade = MakeLoadedBlade();
    if (blade) {
        PlaceBlade(*blade, p, Heading(heading), v, 5.0f);
    }
    return blade;
}

inline bool IsFinite(const FcVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A square of side 2 x half centred at c, facing along the unit normal n,
// as two triangles.
inline void AddSquare(std::vector<FsTriangle>& out, const FcVector& c, const FcVector& n, float half)
{
    const FcVector helper = std::fabs(n.y) < 0.9f ? FcVector{0.0f, 1.0f, 0.0f} : FcVector{1.0f, 0.0f, 0.0f};
    FcVector a = n.Cross(helper);
    a.Normalise();
    const FcVector b = n.Cross(a);
    const FcVector p[4] = {c + (a + b) * half, c + (a - b) * half, c - (a + b) * half, c - (a - b) * half};
    FcPlane plane;
    plane.Set(n, -n.Dot(c));
    out.push_back({p[0], p[1], p[2], plane});
    out.push_back({p[0], p[2], p[3], plane});
}
