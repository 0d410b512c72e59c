/*
 * Feeds small hand-made shapes to the geometry routines and compares the answers with values that
 * can be worked out on paper. Most tests walk a table of named cases, many in pairs that lie just
 * on either side of a limit, and print the name when one fails. Planes follow n.p + d = 0
 * throughout, and the helpers turn corners, centres and radii into the stored forms the routines
 * read. One constant floor triangle serves both the containment and the ray tests. The last test
 * differs in kind: it holds a batched calculation to the same bits as the single one.
 */
#include "sim/geometry/GeometryTests.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The normal is passed in, not derived from the corners, so the caller must give one that fits
// them. The plane's d makes a satisfy n.p + d = 0: for a floor at y = 0.5 facing up, d is -0.5.
FsTriangle MakeTriangle(const FcVector& a, const FcVector& b, const FcVector& c, const FcVector& normal)
{
    FsTriangle triangle{a, b, c, {}};
    triangle.plane.Set(normal, -normal.Dot(a));
    return triangle;
}

FcBoundingSphere MakeSphere(const FcVector& centre, float radius)
{
    // The squared radius is stored beside the radius, so the two must be set together.
    return {centre, radius, radius * radius};
}

// A floor triangle at y = 0 facing up: u runs along z, v along x.
const FsTriangle kFloor = MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});

}  // namespace

TEST(PointInTriangle, EdgesAndVerticesAreInsideAndTheBarycentricToleranceIsTight)
{
    struct Case {
        const char* what;
        FcVector p;
        bool inside;
    };
    // With u along z and v along x, a point is inside while u >= 0, v >= 0 and u + v <= 1. The
    // point (0.5, 0, 0.50001) gives u + v = 1.00001 and is out, while the middle of b-c gives
    // exactly 1 and is in.
    const Case cases[] = {
        {"vertex a", {0, 0, 0}, true},
        {"vertex b", {1, 0, 0}, true},
        {"vertex c", {0, 0, 1}, true},
        {"middle of edge b-c", {0.5f, 0, 0.5f}, true},
        {"interior", {0.25f, 0, 0.25f}, true},
        {"height above the plane is ignored", {0.25f, 7, 0.25f}, true},
        {"0.00001 beyond edge a-c", {-0.00001f, 0, 0.5f}, false},
        {"0.00001 beyond edge b-c", {0.5f, 0, 0.50001f}, false},
        {"0.00001 beyond edge a-b", {0.5f, 0, -0.00001f}, false},
        {"far away", {3, 0, 3}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInTriangle(kFloor, c.p), c.inside) << c.what;
    }
}

TEST(PointInTriangle, AnEdgeWithoutExtentAlongTheFirstAxisUsesTheNarrowBounds)
{
    // a-b runs along z only, so the first projected axis (x) has no extent on it.
    const FsTriangle triangle = MakeTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    struct Case {
        const char* what;
        FcVector p;
        bool inside;
    };
    // This is the floor triangle with b and c swapped, yet vertex a, inside there, is outside
    // here: the order of the corners decides which bounds apply. Here u equals x, so 0.00001
    // passes the lower bound of 0.000001 and 0 does not.
    const Case cases[] = {
        {"interior", {0.5f, 0, 0.25f}, true},
        {"vertex a (u = 0 is below 0.000001)", {0, 0, 0}, false},
        {"vertex c (u = 1 is above 0.99999899)", {1, 0, 0}, false},
        {"just inside the lower bound", {0.00001f, 0, 0.5f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInTriangle(triangle, c.p), c.inside) << c.what;
    }
}

TEST(PointInTriangle, TiesOfTheNormalDropXFirstThenY)
{
    // The triangles lie in their planes; the points are off the plane so that
    // the projection axis decides the answer.
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* what;
        FsTriangle triangle;
        FcVector p;
        bool inside;
    };
    // Each tie has one point for either projection. For the x-z wall, (0.2, 0.2, 0.5) seen along z
    // is (0.2, 0.2), inside the corners (0, 0), (1, 0), (0, 1). Seen along x its z of 0.5 lies
    // outside, as the wall runs from 0 to -1 there. So a false answer shows that x was dropped.
    const Case cases[] = {
        // Wall at 45 degrees, |n.x| = |n.z|: x is dropped.
        {"x-z tie, inside only when z is dropped", MakeTriangle({0, 0, 0}, {1, 0, -1}, {0, 1, 0}, {h, 0, h}),
         {0.2f, 0.2f, 0.5f}, false},
        {"x-z tie, inside only when x is dropped", MakeTriangle({0, 0, 0}, {1, 0, -1}, {0, 1, 0}, {h, 0, h}),
         {5, 0.2f, -0.2f}, true},
        // |n.y| = |n.z| > |n.x|: y is dropped.
        {"y-z tie, inside only when z is dropped", MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, h, h}),
         {0.2f, 0.2f, 0.5f}, false},
        {"y-z tie, inside only when y is dropped", MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, -1}, {0, h, h}),
         {0.2f, 5, -0.2f}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInTriangle(c.triangle, c.p), c.inside) << c.what;
    }
}

TEST(SegmentHitsSphere, EntersTouchesOrMisses)
{
    const FcBoundingSphere unit = MakeSphere({0, 0, 0}, 1);
    struct Case {
        const char* what;
        FcVector p0, p1;
        bool hits;
    };
    // The parameter runs from 0 at p0 to 1 at p1, and only touches within that range count. From x
    // = -3 to -1 the tangent point x = 0 lies at 3/2, beyond the end. The segment wholly inside
    // crosses the surface only at -4.5 and 5.5, so looking for a crossing between 0 and 1 would
    // miss it.
    const Case cases[] = {
        {"ends just before the sphere", {-3, 0, 0}, {-1.001f, 0, 0}, false},
        {"starts just after the sphere", {1.001f, 0, 0}, {3, 0, 0}, false},
        {"passes straight through", {-3, 0, 0}, {3, 0, 0}, true},
        {"wholly inside", {-0.1f, 0, 0}, {0.1f, 0, 0}, true},
        {"starts inside and leaves", {0, 0, 0}, {0, 5, 0}, true},
        {"tangent line touching at parameter 1.5", {-3, 1, 0}, {-1, 1, 0}, false},
        {"tangent line touching at parameter 0.5", {-1, 1, 0}, {1, 1, 0}, true},
        {"line passing outside", {-3, 1.01f, 0}, {3, 1.01f, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentHitsSphere(c.p0, c.p1, unit), c.hits) << c.what;
    }
}

TEST(TriangleHitsSphere, FaceEdgeAndVertexContacts)
{
    const FsTriangle floor = MakeTriangle({0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {0, 1, 0});
    struct Case {
        const char* what;
        FcVector centre;
        bool hits;
    };
    // Touching at exactly r counts as a hit. Beyond edge a-b the nearest point is (2, 0, 0): the
    // centre (2, 0.5, -0.5) is 0.71 from it and hits, (2, 0.5, -1) is 1.12 away and misses. Vertex
    // a is 0.87 from its centre.
    const Case cases[] = {
        {"centre projects inside at distance r", {1, 1, 1}, true},
        {"centre projects inside slightly beyond r", {1, 1.001f, 1}, false},
        {"centre beyond edge a-b, within r of it", {2, 0.5f, -0.5f}, true},
        {"centre beyond edge a-b, more than r from it", {2, 0.5f, -1}, false},
        {"near vertex a only", {-0.5f, 0.5f, -0.5f}, true},
        {"below the plane by more than r", {1, -2, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TriangleHitsSphere(floor, MakeSphere(c.centre, 1)), c.hits) << c.what;
    }
}

TEST(RayCastTriangles, FractionBoundsAndDirection)
{
    struct Case {
        const char* what;
        FcVector origin, direction;
        float length;
        bool hits;
        float t;
    };
    // t is the fraction of the ray's length, not a distance: from height 1 with length 2 the floor
    // is at 0.5. The parallel ray lies in the plane and crosses the triangle, yet gives no hit.
    // Rays that travel along the normal miss too, so triangles are one-sided.
    const Case cases[] = {
        {"starts on the triangle", {0.25f, 0, 0.25f}, {0, -1, 0}, 1, true, 0},
        {"end just touches it", {0.25f, 1, 0.25f}, {0, -1, 0}, 1, true, 1},
        {"halfway", {0.25f, 1, 0.25f}, {0, -1, 0}, 2, true, 0.5f},
        {"would need t = 1.01", {0.25f, 1.01f, 0.25f}, {0, -1, 0}, 1, false, 0},
        {"parallel to the plane", {-1, 0, 0.25f}, {1, 0, 0}, 5, false, 0},
        {"arrives from behind", {0.25f, -1, 0.25f}, {0, 1, 0}, 2, false, 0},
        {"meets the plane outside the triangle", {2, 1, 2}, {0, -1, 0}, 2, false, 0},
    };
    for (const Case& c : cases) {
        const FsRay ray{c.origin, c.direction, c.length};
        // best goes in as the limit to beat, so it starts larger than any fraction a hit can give.
        float best = 3.40282347e38f;
        // No triangle has this index, so a miss that wrote to it would show.
        u32 index = 99;
        EXPECT_EQ(RayCastTriangles(&kFloor, &kFloor + 1, ray, best, index), c.hits) << c.what;
        if (c.hits) {
            EXPECT_FLOAT_EQ(best, c.t) << c.what;
            EXPECT_EQ(index, 0u) << c.what;
        } else {
            EXPECT_EQ(index, 99u) << c.what;
        }
    }
}

TEST(RayCastTriangles, KeepsTheNearestAndTheFirstOfEquals)
{
    const FsTriangle raised = MakeTriangle({0, 0.5f, 0}, {1, 0.5f, 0}, {0, 0.5f, 1}, {0, 1, 0});
    // The nearest triangle stands last, so index 2 shows that a later hit replaces an earlier one.
    // The raised floor is met at 0.5 / 2 = 0.25, the two equal ones at 0.5.
    const FsTriangle run[3] = {kFloor, kFloor, raised};
    const FsRay ray{{0.25f, 1, 0.25f}, {0, -1, 0}, 2};

    float best = 3.40282347e38f;
    u32 index = 99;
    EXPECT_TRUE(RayCastTriangles(run, run + 3, ray, best, index));
    EXPECT_FLOAT_EQ(best, 0.25f);
    EXPECT_EQ(index, 2u);

    // Without this reset the 0.25 from the call above would stay the limit and shut out the hits
    // at 0.5.
    best = 3.40282347e38f;
    EXPECT_TRUE(RayCastTriangles(run, run + 2, ray, best, index));
    EXPECT_FLOAT_EQ(best, 0.5f);
    EXPECT_EQ(index, 0u) << "of two hits at the same fraction the first stays";

    // A later call that finds nothing nearer answers false and keeps best.
    index = 99;
    // Both triangles lie at 0.5 again, which is equal to best and not nearer, so nothing is taken.
    EXPECT_FALSE(RayCastTriangles(run, run + 2, ray, best, index));
    EXPECT_FLOAT_EQ(best, 0.5f);
    EXPECT_EQ(index, 99u);
}

TEST(IntersectThreePlanes, MeetingPoints)
{
    auto plane = [](const FcVector& n, float d) {
        FcPlane p;
        p.Set(n, d);
        return p;
    };
    struct Case {
        const char* what;
        FcPlane a, b, c;
        FcVector point;
    };
    // The plane x = 1 has d = -1, since n.p + d = 0. The tilted case has a normal longer than 1:
    // with y = 1, x + y = 3 leaves x = 2, so unit normals are not needed to find the point.
    const Case cases[] = {
        {"x = 1, y = 2, z = 3", plane({1, 0, 0}, -1), plane({0, 1, 0}, -2), plane({0, 0, 1}, -3), {1, 2, 3}},
        {"order does not matter", plane({0, 0, 1}, -3), plane({1, 0, 0}, -1), plane({0, 1, 0}, -2), {1, 2, 3}},
        {"tilted: x + y = 3, y = 1, z = -2", plane({1, 1, 0}, -3), plane({0, 1, 0}, -1), plane({0, 0, 1}, 2),
         {2, 1, -2}},
    };
    for (const Case& c : cases) {
        FcVector out;
        IntersectThreePlanes(c.a, c.b, c.c, out);
        EXPECT_NEAR(out.x, c.point.x, 1e-5f) << c.what;
        EXPECT_NEAR(out.y, c.point.y, 1e-5f) << c.what;
        EXPECT_NEAR(out.z, c.point.z, 1e-5f) << c.what;
    }
}

TEST(OrientedBoxesOverlap, TouchingOverlapsAndEverySeparatingAxisCounts)
{
    const float h = std::sqrt(0.5f);
    auto cube = [](const FcVector& centre, const FcVector& x, const FcVector& y, const FcVector& z) {
        // All half sizes are 1, so an aligned cube reaches 1 from its centre along each axis.
        return FcBox{centre, x, y, z, {1, 1, 1}};
    };
    auto aligned = [&](float x) { return cube({x, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}); };
    auto turnedAboutY = [&](float x) { return cube({x, 0, 0}, {h, 0, -h}, {0, 1, 0}, {h, 0, h}); };
    const FcBox turnedAboutZ = cube({0, 0, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, 1});

    struct Case {
        const char* what;
        FcBox a, b;
        bool overlap;
    };
    // Turned 45 degrees, a cube reaches 1.414 along x. Against an aligned one the limit is 2.414,
    // between 2.4 and 2.5; with both turned it is 2.828, between 2.82 and 2.84. At 2.84 the
    // centres are 2.01 apart along A's face normal (h, h, 0), where the reaches add up to 2.71, so
    // that axis cannot tell the boxes apart.
    const Case cases[] = {
        {"aligned, 2 apart (touching)", aligned(0), aligned(2), true},
        {"aligned, 2.0001 apart", aligned(0), aligned(2.0001f), false},
        {"one turned 45 degrees about y, 2.4 apart", aligned(0), turnedAboutY(2.4f), true},
        {"one turned 45 degrees about y, 2.5 apart", aligned(0), turnedAboutY(2.5f), false},
        // Edge against edge: every face axis overlaps, only z(A) x y(B) separates.
        {"crossed edges, 2.82 apart", turnedAboutZ, turnedAboutY(2.82f), true},
        {"crossed edges, 2.84 apart", turnedAboutZ, turnedAboutY(2.84f), false},
        {"same centre", aligned(0), turnedAboutY(0), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrientedBoxesOverlap(c.a, c.b), c.overlap) << c.what;
        // Swapping the boxes trades the roles of their axes, but the answer must not depend on the
        // order.
        EXPECT_EQ(OrientedBoxesOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
    }
}

TEST(FcPlanePairs, MeasureFromTheFirstPairsPointAsTheIntersectionsAloneDo)
{
    auto plane = [](const FcVector& n, float d) {
        FcPlane p;
        p.Set(n, d);
        return p;
    };
    const FcPlane b[4] = {plane({0.1f, 0.97f, 0.2f}, -3.3f), plane({0.9f, -0.1f, 0.3f}, 7.1f),
                          plane({-0.2f, 0.3f, 0.93f}, 0.37f), plane({0.6f, 0.6f, -0.5f}, -11.0f)};
    const FcPlane c[4] = {plane({0.95f, 0.05f, -0.3f}, 2.9f), plane({0.05f, 0.2f, -0.98f}, -0.6f),
                          plane({0.7f, -0.7f, 0.1f}, 5.5f), plane({-0.1f, 0.2f, 0.9f}, 1.25f)};
    const FcPlane firsts[] = {plane({0.0f, 0.0f, 1.0f}, -4.0f), plane({0.31f, -0.2f, 0.93f}, 123.456f),
                              plane({-0.6f, 0.1f, -0.79f}, -0.001f)};
    const FcPlane* const bs[4] = {&b[0], &b[1], &b[2], &b[3]};
    const FcPlane* const cs[4] = {&c[0], &c[1], &c[2], &c[3]};
    for (u32 count = 1; count <= 4; ++count) {
        FcPlanePairs pairs;
        // All four pointers are filled in each time, but only the first count pairs are to be
        // used.
        pairs.Set(bs, cs, count);
        for (const FcPlane& a : firsts) {
            float distances[4];
            pairs.DistancesFromFirst(a, distances);
            FcVector first;
            // The same planes in the same order as below, because another order could round
            // differently and the comparison is exact.
            IntersectThreePlanes(a, b[0], c[0], first);
            // All four distances are checked even when fewer pairs were set. With one pair, each
            // is measured from the first point to itself and must be 0.
            for (u32 i = 0; i < 4; ++i) {
                // Past the pairs set, the first pair again.
                const u32 pair = i < count ? i : 0;
                FcVector point;
                IntersectThreePlanes(a, b[pair], c[pair], point);
                const float alone = (point - first).Length();
                // Comparing the bits is stricter than comparing floats, which would let 0 and -0
                // pass as equal.
                EXPECT_EQ(std::bit_cast<u32>(distances[i]), std::bit_cast<u32>(alone))
                    << "pair " << i << " of " << count << ": " << distances[i] << ", alone " << alone;
            }
        }
    }
}
