/*
 * Checks ray set-up from two points and the factor for where two lines cross, using small figures
 * that can be worked by hand.
 */
#include "core/maths/FsRay.h"

#include <gtest/gtest.h>

TEST(FsRay, SetFromPointsGivesAUnitDirectionAndTheLength)
{
    FsRay ray;
    ray.SetFromPoints({1, 1, 1}, {4, 5, 1});
    EXPECT_EQ(ray.origin, (FcVector{1, 1, 1}));
    EXPECT_FLOAT_EQ(ray.length, 5.0f);
    EXPECT_FLOAT_EQ(ray.direction.x, 0.6f);
    EXPECT_FLOAT_EQ(ray.direction.y, 0.8f);
    // PointAt takes a fraction of the length, not a distance: 1 + 0.6 * 5 * 1 gives x = 4.
    EXPECT_EQ(ray.PointAt(1.0f), (FcVector{4, 5, 1}));
}

TEST(LineCrossingFactor, IsOneLessTheInverseOfTheCrossingDistance)
{
    struct Case {
        const char* what;
        FcVector a, p, b, c;
        float expected;
    };
    // With t the crossing distance in units of |p - a|, the result is 1 - 1/t: t = 4 gives 0.75.
    // Parallel lines use 8 / 2 = 4 as t.
    const Case cases[] = {
        {"crossing 4 units out", {0, 0, 0}, {1, 0, 0}, {4, -1, 0}, {4, 1, 0}, 0.75f},
        {"crossing at p itself", {0, 0, 0}, {2, 0, 0}, {2, -1, 0}, {2, 3, 0}, 0.0f},
        {"crossing behind a (magnitude)", {0, 0, 0}, {1, 0, 0}, {-2, -1, 0}, {-2, 1, 0}, 0.5f},
        {"parallel: |p - a| / |c - b|", {0, 0, 0}, {8, 0, 0}, {0, 1, 0}, {2, 1, 0}, 0.75f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(LineCrossingFactor(c.a, c.p, c.b, c.c), c.expected) << c.what;
    }
}
