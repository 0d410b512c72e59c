// The wake trail: points laid in slots and faded, and the nearest point
// within a width, which skips runs of points far from the query but answers
// exactly as measuring every point does; the whole-trail test for a point
// far from every one.
#include "sim/blade/qcWakeTrail.h"

#include "core/random/FcRandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

u32 Bits(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Every point measured in slot order: the reference the trail must match.
s32 NearestByEveryPoint(const qcWakeTrail& trail, const FcVector& p, float width, float& nearestSquared)
{
    nearestSquared = width * width;
    s32 nearest = -1;
    for (u32 i = 0; i < qcWakeTrail::kPoints; ++i) {
        const float d = (p - trail[i].position).LengthSquared();
        if (d < nearestSquared) {
            nearestSquared = d;
            nearest = static_cast<s32>(i);
        }
    }
    return nearest;
}

qsWakePoint PointAt(const FcVector& position)
{
    return qsWakePoint::At(position, {0, 0, 1}, {0, 1, 0});
}

}  // namespace

TEST(qcWakeTrail, PointsAreLaidInTheirSlotsAndFadeToZero)
{
    qcWakeTrail trail;
    for (u32 i = 0; i < qcWakeTrail::kPoints; ++i) {
        EXPECT_EQ(trail[i].position, FcVector{});
        EXPECT_EQ(trail[i].strength, 0.0f);
    }
    trail.Set(5, PointAt({1, 2, 3}));
    EXPECT_EQ(trail[5].position, (FcVector{1, 2, 3}));
    EXPECT_EQ(trail[5].strength, 1.0f);
    trail.Fade(0.25f);
    EXPECT_EQ(trail[5].strength, 0.75f);
    trail.Fade(2.0f);
    EXPECT_EQ(trail[5].strength, 0.0f);
    EXPECT_EQ(trail[4].strength, 0.0f);
}

TEST(qcWakeTrail, TheNearestPointIsTheOneMeasuringEveryPointFinds)
{
    FcRandomGenerator random;
    random.Reset(3);
    const auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(random.NextU32() >> 8) * (1.0f / 16777216.0f);
    };
    const auto around = [&](const FcVector& c, float r) {
        return FcVector{c.x + uniform(-r, r), c.y + uniform(-r, r), c.z + uniform(-r, r)};
    };
    u32 failures = 0;
    u32 farQueries = 0;
    for (u32 round = 0; round < 400 && failures < 5; ++round) {
        // A trail along a curve far from the origin, some points repeated,
        // now and then one that is not a number or is infinite.
        qcWakeTrail trail;
        const FcVector base{uniform(-3000, 3000), uniform(-50, 50), uniform(-3000, 3000)};
        for (u32 i = 0; i < qcWakeTrail::kPoints; ++i) {
            FcVector p = base + FcVector{31.25f * static_cast<float>(i), uniform(-1, 1), 3.0f * i * i * 0.1f};
            switch (random.NextU32() % 24) {
            case 0:
                p.y = NAN;
                break;
            case 1:
                p.x = INFINITY;
                break;
            case 2:
                p = trail[i > 0 ? i - 1 : 0].position;
                break;
            default:
                break;
            }
            trail.Set((i + round) % qcWakeTrail::kPoints, PointAt(p));
        }
        const float width = random.NextU32() % 8 == 0 ? uniform(-30, 0) : uniform(0.5f, 40.0f);
        for (u32 n = 0; n < 40; ++n) {
            // Near a point, just about the width away from one along an
            // axis, anywhere, or not a number.
            const FcVector& target = trail[random.NextU32() % qcWakeTrail::kPoints].position;
            FcVector p;
            switch (n % 4) {
            case 0:
                p = around(target, std::fabs(width) * 1.5f);
                break;
            case 1: {
                p = target;
                const float off = std::fabs(width) * (1.0f + uniform(-1e-6f, 1e-6f));
                (random.NextU32() % 2 == 0 ? p.x : p.z) += random.NextU32() % 2 == 0 ? off : -off;
                break;
            }
            case 2:
                p = around(base, 800.0f);
                break;
            default:
                p = {NAN, 0, 0};
                break;
            }
            float expectedSquared = 0.0f;
            const s32 expected = NearestByEveryPoint(trail, p, width, expectedSquared);
            float squared = -1.0f;
            const s32 nearest = trail.Nearest(p, width, squared);
            const bool same = nearest == expected && Bits(squared) == Bits(expectedSquared);
            EXPECT_TRUE(same) << "round " << round << " query " << n << ": slot " << nearest << " " << squared
                              << ", measuring every point " << expected << " " << expectedSquared;
            failures += same ? 0 : 1;
            // Far only when no point is nearer than the width.
            if (trail.Far(p, width)) {
                ++farQueries;
                EXPECT_EQ(expected, -1) << "round " << round << " query " << n << " told far";
                failures += expected == -1 ? 0 : 1;
            }
        }
    }
    EXPECT_GT(farQueries, 0u);
}

TEST(qcWakeTrail, ACopyKeepsThePointsAndFindsTheSameNearest)
{
    qcWakeTrail trail;
    for (u32 i = 0; i < qcWakeTrail::kPoints; ++i) {
        trail.Set(i, PointAt({100.0f * i, 0, 0}));
    }
    const qcWakeTrail copy = trail;
    float squared = 0.0f;
    EXPECT_EQ(copy.Nearest({905, 0, 3}, 10.0f, squared), 9);
    EXPECT_EQ(squared, 34.0f);
    EXPECT_EQ(copy.Nearest({950, 0, 0}, 10.0f, squared), -1);
    EXPECT_EQ(squared, 100.0f);
    // Between points but within the trail's bounds: not provably far.
    EXPECT_FALSE(copy.Far({950, 0, 0}, 10.0f));
    EXPECT_TRUE(copy.Far({1520, 0, 0}, 10.0f));
    EXPECT_TRUE(copy.Far({700, 0, -11}, 10.0f));
}

TEST(qcWakeTrail, APointNotFiniteLeavesTheTrailNeverFar)
{
    qcWakeTrail trail;
    trail.Set(3, PointAt({NAN, 0, 0}));
    EXPECT_FALSE(trail.Far({500, 500, 500}, 1.0f));
    // Laid over, the trail's bounds are sure again.
    trail.Set(3, PointAt({0, 0, 0}));
    EXPECT_TRUE(trail.Far({500, 500, 500}, 1.0f));
}
