/*
 * Pins down the scalar maths helpers at their edges: inverted ranges, ties, values too large for
 * an s32, and NaN. Tables of inputs and expected results run through one loop each. ApproachTarget
 * changes the speed and position passed to it, so its tests check single steps first and then
 * carry both values through a whole approach.
 */
#include "core/maths/ScalarHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ScalarHelpers, ClampingAndAbsoluteValues)
{
    EXPECT_EQ(InverseLerpClamped(5, 0, 10), 0.5f);
    EXPECT_EQ(InverseLerpClamped(-1, 0, 10), 0.0f);
    EXPECT_EQ(InverseLerpClamped(11, 0, 10), 1.0f);
    EXPECT_EQ(InverseLerpClamped(2, 4, 0), 0.5f);  // a falling range works too

    EXPECT_EQ(AbsFloat(-2.5f), 2.5f);
    EXPECT_TRUE(std::signbit(AbsFloat(-0.0f)));  // -0 is not below 0

    struct Case {
        float v, lo, hi, expected;
    };
    // The last row has its bounds the wrong way round, 6 above 4, and the low bound wins.
    const Case clamps[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 6, 4, 6}};
    for (const Case& c : clamps) {
        float v = c.v;
        ClampFloat(v, c.lo, c.hi);
        EXPECT_EQ(v, c.expected) << c.v << " in " << c.lo << ".." << c.hi;
    }

    EXPECT_EQ(CeilToFloat(1.2f), 2.0f);
    EXPECT_EQ(CeilToFloat(-1.5f), -1.0f);
    EXPECT_EQ(CeilToFloat(3.0f), 3.0f);
}

TEST(ScalarHelpers, RoundHalfDownBreaksTiesDownwards)
{
    struct Case {
        float x;
        s32 expected;
    };
    // The tie 2.5 goes to 2 and -2.5 to -3, while the next float above 2.5 gives 3. Values beyond
    // an s32 stop at its ends.
    const Case cases[] = {
        {2.5f, 2},   {-2.5f, -3}, {2.5000002f, 3}, {-0.5f, -1}, {0.5f, 0},    {0.7f, 1},
        {-0.7f, -1}, {3.0f, 3},   {1e20f, 2147483647}, {-1e20f, -2147483647 - 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfDown(c.x), c.expected) << c.x;
    }
}

TEST(ScalarHelpers, ApproachTargetStepsAlongATrapezoidalProfile)
{
    const float big = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        float v, p, target, vmax;
        float expectedV, expectedP;
    };
    // dt 0.1, acceleration and deceleration 5, target velocity 0.
    const Case cases[] = {
        {"accelerates from rest", 0, 0, 10, big, 0.5f, 0.025f},
        {"brakes when it would pass the peak", 10, 0, 1, big, 9.5f, 0.975f},
        {"caps the speed, steps with the uncapped change", 2, 0, 100, 2, 2, 0.225f},
        {"backwards: accelerates", 0, 0, -10, big, -0.5f, -0.025f},
        {"backwards: brakes", -10, 0, -1, big, -9.5f, -0.975f},
        {"backwards: caps the speed", -2, 0, -100, 2, -2, -0.225f},
    };
    for (const Case& c : cases) {
        float v = c.v;
        float p = c.p;
        // Position moves by the mean of the old and new speed: from rest to 0.5, p gains 0.25 *
        // 0.1 = 0.025. In the capped row the speed would reach 2.5, so p gains 2.25 * 0.1 = 0.225
        // although v comes back as 2.
        ApproachTarget(v, p, c.target, 0.1f, 5, 5, 0, c.vmax, 0.001f, 0.001f);
        EXPECT_FLOAT_EQ(v, c.expectedV) << c.what;
        EXPECT_FLOAT_EQ(p, c.expectedP) << c.what;
    }
}

TEST(ScalarHelpers, ApproachTargetSnapsWithinBothTolerancesAndArrives)
{
    float v = 0.1f;
    float p = 9.5f;
    ApproachTarget(v, p, 10, 0.1f, 5, 5, 0, 100, 2, 1);
    EXPECT_EQ(p, 10.0f);
    EXPECT_EQ(v, 0.0f);

    // Strictly within: a distance equal to the tolerance does not snap.
    v = 0;
    p = 8;
    ApproachTarget(v, p, 10, 0.1f, 5, 5, 0, 100, 2, 1);
    EXPECT_NE(p, 10.0f);

    // From rest to a target 10 away, as the client session drives it.
    const float big = std::numeric_limits<float>::max();
    v = 0;
    p = 0;
    float furthest = 0;
    int steps = 0;
    // Speeding up and braking at 5, the ideal trip takes about 2.83 s, some 170 steps, so the
    // limit of 400 leaves room. The 1000 ends the loop if the target is missed.
    while (p != 10.0f && steps < 1000) {
        ApproachTarget(v, p, 10, 1.0f / 60, 5, 5, 0, big, 0.01f, 0.05f);
        furthest = p > furthest ? p : furthest;
        ++steps;
    }
    EXPECT_EQ(p, 10.0f);
    EXPECT_EQ(v, 0.0f);
    EXPECT_LT(steps, 400);
    EXPECT_LT(furthest, 10.1f);
}
