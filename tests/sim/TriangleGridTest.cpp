// The grids over the track's triangles answer every query exactly as the
// full scan does: the same nearest hit (its fraction to the bit, ties to the
// earlier triangle), the same touched triangles in the same order, on
// hand-made runs that the grid cannot bound and on every generated track.
#include "core/random/FcRandomGenerator.h"
#include "sim/ai/qcAISegment.h"
#include "sim/geometry/GeometryTests.h"
#include "sim/geometry/qcTriangleGrid.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include "GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The best to start from when there is no earlier hit: a hit counts only if its fraction is
// smaller, so this lets every ordinary one through.
constexpr float kLargest = std::numeric_limits<float>::max();

// Every query scans while the object lives.
class ScopedFullScan {
public:
    // The switch is shared by all grids, so the old setting is saved and put back; leaving the
    // scope early, or nesting one object in another, still restores it.
    ScopedFullScan() : m_saved(qcTriangleGrid::IsFullScan()) { qcTriangleGrid::SetFullScan(true); }
    ~ScopedFullScan() { qcTriangleGrid::SetFullScan(m_saved); }
    ScopedFullScan(const ScopedFullScan&) = delete;
    ScopedFullScan& operator=(const ScopedFullScan&) = delete;

private:
    bool m_saved;
};

// Comparing bits is stricter than comparing floats: it tells 0 from -0, and it lets a NaN equal
// the same NaN, which == never does.
u32 Bits(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

struct sRayAnswer {
    bool found = false;
    float best = 0.0f;
    u32 index = 0;
};

// The best goes in as the limit to beat and comes out as the hit's fraction. The index starts as a
// marker, so a query that misses but still writes an index is noticed.
sRayAnswer Cast(const qcTriangleGrid& grid, const FsRay& ray, float best, u32 from)
{
    sRayAnswer answer;
    answer.best = best;
    answer.index = 0xDEADu;
    answer.found = grid.RayCast(ray, answer.best, answer.index, from);
    return answer;
}

// The grid's answer and the scan's for one ray; false (with the failure
// reported) when they differ.
bool ExpectSameRay(const qcTriangleGrid& grid, const FsRay& ray, float best, u32 from, const std::string& what)
{
    const sRayAnswer indexed = Cast(grid, ray, best, from);
    sRayAnswer scanned;
    {
        // The inner block ends the full scan at once, so later queries use the grid again.
        ScopedFullScan scan;
        scanned = Cast(grid, ray, best, from);
    }
    // All three results count even on a miss, when best and index must both be left as they were
    // given.
    const bool same =
        indexed.found == scanned.found && Bits(indexed.best) == Bits(scanned.best) && indexed.index == scanned.index;
    EXPECT_TRUE(same) << what << ": grid " << indexed.found << " t " << indexed.best << " triangle " << indexed.index
                      << ", scan " << scanned.found << " t " << scanned.best << " triangle " << scanned.index
                      << "; ray from (" << ray.origin.x << ", " << ray.origin.y << ", " << ray.origin.z << ") along ("
                      << ray.direction.x << ", " << ray.direction.y << ", " << ray.direction.z << ") x "
                      << ray.length << ", from " << from;
    return same;
}

// Returns the triangles one query appends, without the marker put in first. The marker checks that
// the query adds to the list instead of clearing it.
std::vector<u32> Touching(const qcTriangleGrid& grid, const FcBoundingSphere& sphere, u32 from)
{
    FcArray<u32> out;
    out.Add(0xFFFFFFFFu);  // what was there before stays in front
    EXPECT_TRUE(grid.CollectTouching(sphere, out, from));
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    return std::vector<u32>(out.begin() + 1, out.end());
}

bool ExpectSameSphere(const qcTriangleGrid& grid, const FcBoundingSphere& sphere, u32 from, const std::string& what)
{
    const std::vector<u32> indexed = Touching(grid, sphere, from);
    std::vector<u32> scanned;
    {
        ScopedFullScan scan;
        scanned = Touching(grid, sphere, from);
    }
    // Vectors compare element by element, so the same triangles in another order count as a
    // difference.
    EXPECT_EQ(indexed, scanned) << what << ": sphere at (" << sphere.position.x << ", " << sphere.position.y << ", "
                                << sphere.position.z << ") radius " << sphere.radius;
    return indexed == scanned;
}

// Draws from a generator with a fixed seed, so a failing query comes back on the next run as long
// as the order of draws stays the same.
class Random {
public:
    explicit Random(u32 seed) { m_generator.Reset(seed); }
    float Uniform(float lo, float hi)
    {
        // The top 24 bits fit a float exactly, and dividing by 2^24 gives a number from 0 up to
        // but not including 1. A draw of 8388608 gives 0.5, so Uniform(-1, 1) returns 0.
        return lo + (hi - lo) * static_cast<float>(m_generator.NextU32() >> 8) * (1.0f / 16777216.0f);
    }
    // n must not be zero, since it is the divisor.
    u32 Below(u32 n) { return m_generator.NextU32() % n; }
    FcVector Direction()
    {
        for (;;) {
            const FcVector v{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
            const float length = v.Length();
            // Keeps only points inside the unit ball, because scaling points from the whole cube
            // would favour its corners. Very short vectors are drawn again, as dividing by their
            // length would magnify rounding.
            if (length > 0.1f && length <= 1.0f) {
                return v * (1.0f / length);
            }
        }
    }

private:
    FcRandomGenerator m_generator;
};

FsTriangle MakeTriangle(const FcVector& a, const FcVector& b, const FcVector& c)
{
    FsTriangle triangle{a, b, c, {}};
    // The order of the corners decides the facing: (0,0,0), (0,0,4), (4,0,0) gives (0,16,0), so
    // that triangle faces up.
    const FcVector normal = (b - a).Cross(c - a);
    triangle.plane.Set(normal, -normal.Dot(a) / normal.Length());
    // Worked out again from the normal as the plane holds it, so that corner a lies on the plane
    // as closely as floats allow.
    triangle.plane.d = -triangle.plane.n.Dot(a);
    return triangle;
}

// Rays and spheres aimed at a run: at points on its triangles (vertices,
// edges, insides) from either side, ending on them, starting on them,
// running along them, and anywhere in the box around them.
void CompareOnRandomQueries(const qcTriangleGrid& grid, Random& random, u32 rays, u32 spheres, const char* what)
{
    const u32 count = grid.GetCount();
    const FsTriangle* triangles = grid.GetTriangles();
    // Without triangles there is nothing to aim at, and Below(0) would divide by zero.
    if (count == 0) {
        return;
    }
    FcVector lo = triangles[0].a;
    FcVector hi = triangles[0].a;
    for (u32 i = 0; i < count; ++i) {
        for (const FcVector& p : {triangles[i].a, triangles[i].b, triangles[i].c}) {
            // fmin and fmax pass over a NaN when the other number is good, so the broken corner in
            // the hand-made run does not spoil the box.
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
    }
    const auto anywhere = [&]() {
        return FcVector{random.Uniform(lo.x - 5, hi.x + 5), random.Uniform(lo.y - 5, hi.y + 5),
                        random.Uniform(lo.z - 5, hi.z + 5)};
    };
    // A quarter of the points are corners, a quarter lie on the edge from a to b and half are
    // inside. Corners and edges are where neighbouring triangles tie and where rounding decides a
    // hit.
    const auto onTriangle = [&](const FsTriangle& t) {
        switch (random.Below(4)) {
        case 0:
            // One chance in three for a, then an even choice between b and c, so each corner is
            // equally likely.
            return random.Below(3) == 0 ? t.a : (random.Below(2) == 0 ? t.b : t.c);  // a vertex
        case 1: {
            const float s = random.Uniform(0, 1);  // an edge
            return t.a + (t.b - t.a) * s;
        }
        default: {
            float u = random.Uniform(0, 1);
            float v = random.Uniform(0, 1);
            // The pair covers a whole parallelogram; the half beyond the edge b-c is folded back.
            // For example u 0.8 and v 0.7 become 0.2 and 0.3.
            if (u + v > 1) {
                u = 1 - u;
                v = 1 - v;
            }
            return t.a + (t.b - t.a) * u + (t.c - t.a) * v;
        }
        }
    };
    const float lengths[] = {0.001f, 0.5f, 1.5f, 20.0f, 200.0f};

    u32 failures = 0;
    // Gives up after five differences, so that one fault does not flood the output.
    for (u32 n = 0; n < rays && failures < 5; ++n) {
        const FsTriangle& target = triangles[random.Below(count)];
        const FcVector& normal = target.plane.n;
        const float length = lengths[random.Below(5)];
        FsRay ray;
        switch (n % 6) {
        case 0:  // from anywhere to anywhere
            ray.origin = anywhere();
            ray.direction = random.Direction();
            break;
        case 1:  // ending on the triangle, from its front or its back
            ray.direction = (random.Below(2) == 0 ? -normal : normal + random.Direction() * 0.5f);
            ray.direction.Normalise();
            // Set back by the full length, so the triangle lies at fraction 1, where rounding
            // decides whether the end still touches.
            ray.origin = onTriangle(target) - ray.direction * length;
            break;
        case 2:  // starting on it
            ray.origin = onTriangle(target);
            ray.direction = random.Direction();
            break;
        case 3: {  // through it at some point along the ray
            ray.direction = random.Direction();
            // The target lies at the drawn fraction of the ray. Above 1, about one time in six, it
            // is just past the end.
            ray.origin = onTriangle(target) - ray.direction * (length * random.Uniform(0, 1.2f));
            break;
        }
        case 4: {  // grazing: nearly along its plane
            FcVector along = random.Direction();
            // Takes out the part along the normal and then leans by at most 0.00001 towards the
            // back. The ray is nearly parallel to the plane, so the divisor in the hit fraction is
            // close to zero.
            along = along - normal * along.Dot(normal) - normal * random.Uniform(0.0f, 0.00001f);
            along.Normalise();
            ray.direction = along;
            ray.origin = onTriangle(target) - along * (length * random.Uniform(0, 1));
            break;
        }
        default:  // straight down, as the ground probe casts
            // The start is up to 10 above the point while the length may be as little as 0.001, so
            // many of these rays stop short.
            ray.origin = onTriangle(target) + FcVector{0, random.Uniform(0, 10), 0};
            ray.direction = {0, -1, 0};
            break;
        }
        ray.length = length;
        // A quarter of the queries start at index 24, as the respawn does, or at the last triangle
        // of a shorter run. The count is not zero here, so subtracting 1 cannot wrap round.
        const u32 from = random.Below(4) == 0 ? std::min(24u, count - 1) : 0;
        float best = kLargest;
        if (random.Below(4) == 0) {
            // A best from an earlier query: the hit of this very ray (its own
            // fraction must not count again) or one just beyond it.
            sRayAnswer first = Cast(grid, ray, kLargest, from);
            best = first.found ? (random.Below(2) == 0 ? first.best : std::nextafter(first.best, kLargest))
                               : random.Uniform(0, 1);
        }
        failures += ExpectSameRay(grid, ray, best, from, what) ? 0 : 1;
        // RayCastWithin takes no first index, so it can only be compared with a cast over the
        // whole run.
        if (from == 0) {
            // Looking first along part of the ray: the whole ray's answer,
            // whether the hit lies in that part, just beyond it or not at
            // all.
            const sRayAnswer whole = Cast(grid, ray, best, 0);
            // The reach is a hint and must not change the answer. Tried are nothing, a random
            // part, exactly the hit, the float just below it, the whole ray and a NaN; without a
            // hit, 0.5 and 1 stand in for the third and fourth.
            const float reaches[] = {0.0f, random.Uniform(0, 1), whole.found ? whole.best : 0.5f,
                                     whole.found ? std::nextafter(whole.best, 0.0f) : 1.0f, 1.0f, NAN};
            const float reach = reaches[random.Below(6)];
            sRayAnswer near;
            near.best = best;
            near.index = 0xDEADu;
            near.found = grid.RayCastWithin(ray, near.best, near.index, reach);
            const bool same =
                near.found == whole.found && Bits(near.best) == Bits(whole.best) && near.index == whole.index;
            EXPECT_TRUE(same) << what << ": looking first up to " << reach << ", t " << near.best << " triangle "
                              << near.index << ", the whole ray t " << whole.best << " triangle " << whole.index;
            failures += same ? 0 : 1;
        }
    }
    // Groups of rays as a body's sweep casts them: the nearest hit over all,
    // ties to the earlier ray; two of them the same ray, so that ties occur.
    // Most gather about a point on a triangle, some about a point anywhere
    // (often nothing near any of them); some groups are smaller, some have a
    // ray from beyond the grids' range, and some are long enough that more
    // triangles lie near them all than the group can test together.
    for (u32 n = 0; n < rays / 8 && failures < 5; ++n) {
        FsRay group[8];
        // Every third group gathers about a point anywhere in the grown box; the others gather
        // about a point on a triangle.
        const FcVector base = n % 3 == 0 ? anywhere() : onTriangle(triangles[random.Below(count)]);
        const bool wide = n % 11 == 4;
        for (FsRay& ray : group) {
            ray.direction = random.Direction();
            ray.origin = base + random.Direction() * random.Uniform(0, 2) - ray.direction * random.Uniform(0, 1);
            ray.length = wide ? random.Uniform(20.0f, 200.0f) : random.Uniform(0.5f, 3.0f);
        }
        // Ray 5 is an exact copy of ray 2, so it can only ever tie with it, and the earlier ray
        // must win.
        group[5] = group[2];
        if (n % 7 == 0) {
            // Only the origin moves, and only for the last ray, so the other seven are still
            // ordinary rays in a group with one the grid cannot handle.
            group[7].origin = {1e6f, base.y, base.z};
        }
        // Every fifth group takes 1 to 8 rays. With five or fewer the copy at index 5 is not
        // passed at all.
        const u32 size = n % 5 == 0 ? 1 + random.Below(8) : 8;
        // Resets all three outputs before each call, so the second call cannot start from the
        // first one's hit, and a miss leaves the markers to be compared.
        const auto cast = [&](float& best, u32& index, u32& ray) {
            best = kLargest;
            index = 0xDEADu;
            ray = 0xDEADu;
            return grid.CastRays(group, size, best, index, ray);
        };
        float best[2];
        u32 index[2];
        u32 ray[2];
        const bool found = cast(best[0], index[0], ray[0]);
        {
            ScopedFullScan scan;
            EXPECT_EQ(cast(best[1], index[1], ray[1]), found) << what;
        }
        const bool same = Bits(best[0]) == Bits(best[1]) && index[0] == index[1] && ray[0] == ray[1];
        EXPECT_TRUE(same) << what << ": a group of rays, grid t " << best[0] << " triangle " << index[0] << " ray "
                          << ray[0] << ", scan t " << best[1] << " triangle " << index[1] << " ray " << ray[1];
        EXPECT_NE(ray[0], 5u) << what << ": a ray equal to an earlier one never wins";
        failures += same ? 0 : 1;
    }
    for (u32 n = 0; n < spheres && failures < 5; ++n) {
        const FsTriangle& target = triangles[random.Below(count)];
        // One sphere in three has a radius of up to 30, the others up to 3, so both wide and
        // narrow searches are made.
        const float radius = random.Uniform(0.01f, 1.0f) * (random.Below(3) == 0 ? 30.0f : 3.0f);
        FcVector centre;
        if (n % 2 == 0) {
            centre = anywhere();
        } else {
            // Near the triangle: just touching or just missing its plane,
            // a vertex or an edge.
            centre = onTriangle(target) + target.plane.n * (radius * random.Uniform(0.99f, 1.01f));
        }
        const u32 from = random.Below(4) == 0 ? std::min(24u, count - 1) : 0;
        // The sphere carries its radius and the square of it separately, so both must be given and
        // agree here.
        failures += ExpectSameSphere(grid, {centre, radius, radius * radius}, from, what) ? 0 : 1;
    }
}

}  // namespace

TEST(TriangleGrid, TiesGoToTheEarlierTriangleAndAnEqualBestDoesNotCount)
{
    // The same floor square three times over, and a second square above it.
    std::vector<FsTriangle> run;
    // Each copy adds two triangles: even indices have x + z below 4, odd ones lie beyond that
    // diagonal. The floor takes 0 to 5, and the upper triangle is 6.
    for (int copy = 0; copy < 3; ++copy) {
        run.push_back(MakeTriangle({0, 0, 0}, {0, 0, 4}, {4, 0, 0}));
        run.push_back(MakeTriangle({4, 0, 4}, {4, 0, 0}, {0, 0, 4}));
    }
    run.push_back(MakeTriangle({0, 2, 0}, {0, 2, 4}, {4, 2, 0}));
    qcTriangleGrid grid;
    ASSERT_TRUE(grid.Build(run.data(), static_cast<u32>(run.size())));
    // No triangle may be loose, or the cases below would not test the grid's cells.
    EXPECT_EQ(grid.GetLooseCount(), 0u);

    // Down through the upper square (x + z below 4) or beside it.
    const FsRay throughUpper{{1, 5, 1}, {0, -1, 0}, 10};
    const FsRay besideUpper{{3, 5, 3}, {0, -1, 0}, 10};
    // The expected answers are worked out by hand, so the grid and the scan are both held to them
    // and could not pass by being wrong together. 0.50000006 is the next float above 0.5, the
    // smallest best that still lets the floor count.
    struct Case {
        const char* what;
        const FsRay& ray;
        float best;
        u32 from;
        bool found;
        u32 index;
        float t;
    } cases[] = {
        {"the upper square before the floor", throughUpper, kLargest, 0, true, 6, 0.3f},
        {"a best equal to the upper square's fraction", throughUpper, 0.3f, 0, false, 0, 0},
        {"the floor: its first copy", besideUpper, kLargest, 0, true, 1, 0.5f},
        {"from index 2: the second copy", besideUpper, kLargest, 2, true, 3, 0.5f},
        {"from the last copy", besideUpper, kLargest, 5, true, 5, 0.5f},
        {"a best equal to the floor's fraction", besideUpper, 0.5f, 0, false, 0, 0},
        {"a best just beyond it", besideUpper, 0.50000006f, 0, true, 1, 0.5f},
        {"from beyond the run", throughUpper, kLargest, 7, false, 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool scan : {false, true}) {
            qcTriangleGrid::SetFullScan(scan);
            const sRayAnswer answer = Cast(grid, c.ray, c.best, c.from);
            qcTriangleGrid::SetFullScan(false);
            EXPECT_EQ(answer.found, c.found) << c.what << (scan ? " (scan)" : "");
            if (c.found) {
                EXPECT_EQ(answer.index, c.index) << c.what << (scan ? " (scan)" : "");
                EXPECT_FLOAT_EQ(answer.best, c.t) << c.what << (scan ? " (scan)" : "");
            } else {
                // A miss must hand back the caller's best unchanged, to the bit, so that it can
                // serve for the next query.
                EXPECT_EQ(Bits(answer.best), Bits(c.best)) << c.what << (scan ? " (scan)" : "");
                EXPECT_EQ(answer.index, 0xDEADu) << c.what;
            }
        }
    }
}

TEST(TriangleGrid, TrianglesItCannotBoundAreTestedByEveryQuery)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<FsTriangle> run;
    run.push_back(MakeTriangle({0, 0, 0}, {0, 0, 4}, {4, 0, 0}));               // bounded
    // 40 long but only 0.001 wide.
    run.push_back(MakeTriangle({0, 1, 0}, {0, 1, 40}, {0.001f, 1, 20}));       // a sliver
    FsTriangle scaled = MakeTriangle({0, 3, 0}, {0, 3, 4}, {4, 3, 0});          // a normal of length 2
    scaled.plane.n = scaled.plane.n * 2.0f;
    // n and d are doubled together, so the plane is the same but distances measured with it come
    // out twice as large.
    scaled.plane.d *= 2.0f;
    run.push_back(scaled);
    FsTriangle broken = MakeTriangle({0, 4, 0}, {0, 4, 4}, {4, 4, 0});          // a corner not a number
    // Spoilt after the plane was worked out, so the plane is still good and only the corner is not
    // a number.
    broken.c.x = nan;
    run.push_back(broken);
    FsTriangle far = MakeTriangle({40000, 0, 0}, {40000, 0, 4}, {40004, 0, 0});  // beyond the range
    run.push_back(far);
    qcTriangleGrid grid;
    ASSERT_TRUE(grid.Build(run.data(), static_cast<u32>(run.size())));
    // All but the first triangle: the sliver, the scaled one, the broken one and the far one.
    EXPECT_EQ(grid.GetLooseCount(), 4u);

    Random random(11);
    CompareOnRandomQueries(grid, random, 2000, 500, "hand-made run");
    // At z 19 the sliver is 0.001 * 19 / 20 = 0.00095 wide, so x 0.0005 goes through it. Random
    // rays would seldom meet something so narrow, hence this aimed one.
    const FsRay down{{0.0005f, 10, 19}, {0, -1, 0}, 20};
    EXPECT_TRUE(ExpectSameRay(grid, down, kLargest, 0, "through the sliver"));
    const FsRay farDown{{40001, 5, 1}, {0, -1, 0}, 10};
    EXPECT_TRUE(ExpectSameRay(grid, farDown, kLargest, 0, "far out"));
}

TEST(TriangleGrid, RaysAndSpheresBeyondItsRangeAreScanned)
{
    std::vector<FsTriangle> run;
    run.push_back(MakeTriangle({0, 0, 0}, {0, 0, 4}, {4, 0, 0}));
    qcTriangleGrid grid;
    ASSERT_TRUE(grid.Build(run.data(), 1));
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only agreement with the scan is asked for, not a particular answer, since several of these
    // rays have no sensible one.
    struct Case {
        const char* what;
        FsRay ray;
    } cases[] = {
        {"from far above", {{1, 1e6f, 1}, {0, -1, 0}, 2e6f}},
        {"infinitely long", {{1, 5, 1}, {0, -1, 0}, inf}},
        {"length not a number", {{1, 5, 1}, {0, -1, 0}, nan}},
        {"origin not a number", {{nan, 5, 1}, {0, -1, 0}, 10}},
        {"no length", {{1, 0, 1}, {0, -1, 0}, 0}},
        {"backwards", {{1, -5, 1}, {0, 1, 0}, -10}},
    };
    for (const Case& c : cases) {
        ExpectSameRay(grid, c.ray, kLargest, 0, c.what);
    }
    // Radius and square are spoilt one at a time as well: a NaN or a negative radius beside a good
    // square, then a good radius beside a negative square. A check of just one of them would let
    // some of these through.
    for (const FcBoundingSphere& sphere : {FcBoundingSphere{{1, 1e6f, 1}, 2e6f, 4e12f},
                                           FcBoundingSphere{{1, 0, 1}, nan, 1.0f},
                                           FcBoundingSphere{{1, 0.5f, 1}, -1.0f, 1.0f},
                                           FcBoundingSphere{{1, 0.5f, 1}, 1.0f, -1.0f}}) {
        ExpectSameSphere(grid, sphere, 0, "a sphere beyond the range");
    }
    // An empty run builds without error and has to answer queries with a miss and an empty list.
    qcTriangleGrid empty;
    ASSERT_TRUE(empty.Build(nullptr, 0));
    EXPECT_TRUE(ExpectSameRay(empty, cases[0].ray, kLargest, 0, "an empty run"));
    EXPECT_TRUE(Touching(empty, {{0, 0, 0}, 5, 25}, 0).empty());
}

namespace {

struct sTrackCase {
    const char* content;
    const char* track;
};

class GeneratedTrackGrids : public ::testing::TestWithParam<sTrackCase> {
protected:
    // A fatal failure here keeps the test body from running, which is why Track() can dereference
    // the pointer without a check.
    void SetUp() override
    {
        m_loaded.Load(GetParam().track, GetParam().content);
        ASSERT_NE(m_loaded.Track(), nullptr) << m_loaded.Error();
    }
    const qcCommonTrack& Track() const { return *m_loaded.Track(); }

private:
    LoadedDemoTrack m_loaded;
};

}  // namespace

TEST_P(GeneratedTrackGrids, EverySegmentHasAGridThatAnswersAsTheScan)
{
    const qcCommonTrack& track = Track();
    Random random(5);
    const std::string what = std::string(GetParam().content) + "/" + GetParam().track;
    u32 listed = 0;
    u32 triangles = 0;
    for (const qcTrackSegment* segment : track.segments) {
        const qcTriangleGrid* grid = segment->GetCollisionGrid();
        ASSERT_NE(grid, nullptr) << "segment " << segment->index;
        // Stops the test if the counts differ, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(grid->GetCount(), segment->collision_tris.count);
        // Every generated triangle must fit into the cells; a loose one would be tested by every
        // query.
        EXPECT_EQ(grid->GetLooseCount(), 0u) << "segment " << segment->index;
        // The grid holds the triangles as the track expands them.
        for (u32 i = 0; i < grid->GetCount(); ++i) {
            FsTriangle expanded;
            track.ExpandTriangle(*segment, i, expanded);
            const FsTriangle& held = grid->GetTriangles()[i];
            // Exact equality, not nearness: a corner that differed in its last bit could change a
            // hit fraction, and the answers are compared bit by bit.
            ASSERT_TRUE(held.a == expanded.a && held.b == expanded.b && held.c == expanded.c &&
                        held.plane == expanded.plane);
        }
        // A triangle counts once for each cell that lists it, so the two sums give the average
        // number of cells per triangle, which must stay below 12.
        listed += grid->GetListedCount();
        triangles += grid->GetCount();
        CompareOnRandomQueries(*grid, random, 100, 20, (what + " segment " + std::to_string(segment->index)).c_str());
        // One bad segment is enough to report; going on would repeat the same failure for the rest
        // of the track.
        if (HasFailure()) {
            break;
        }
    }
    // Each triangle is listed in a handful of cells.
    EXPECT_LT(listed, triangles * 12u);
}

TEST_P(GeneratedTrackGrids, TheContactQueryAnswersAsTheScanWithAndWithoutTheRespawnSkip)
{
    const qcCommonTrack& track = Track();
    Random random(9);
    for (const qcTrackSegment* segment : track.segments) {
        // QueryContact takes a segment that is not const, as the contact keeps a pointer to it.
        qcTrackSegment* probed = const_cast<qcTrackSegment*>(segment);
        for (u32 n = 0; n < 40; ++n) {
            // Down from above the floor anywhere across a section, as grid
            // placement, respawn and the pads cast.
            const qcAISegment& section = *segment->ai_segments[random.Below(segment->ai_segments.count)];
            FcVector at;
            // The first range goes a tenth past either side of the section, so about one ray in
            // six starts outside it and may find nothing.
            section.EvaluatePoint(random.Uniform(-0.1f, 1.1f), random.Uniform(0.0f, 1.0f), random.Uniform(0, 1), at);
            // The section's normals point inside, so the negated floor normal leads down to the
            // floor even where the track is banked.
            const FsRay down{at, -section.planes[qcAISegment::kFloor].n, random.Uniform(1.0f, 200.0f)};
            // Odd turns skip the first triangles as the respawn does, which gives 20 queries of
            // each kind per segment.
            const bool skip = n % 2 == 1;
            // Each query gets a fresh contact, because one that already held a hit would limit the
            // search and be reported again.
            qsTrackContact indexed;
            qsTrackContact scanned;
            const bool found = track.QueryContact(indexed, down, probed, skip);
            {
                ScopedFullScan scan;
                EXPECT_EQ(track.QueryContact(scanned, down, probed, skip), found);
            }
            EXPECT_EQ(Bits(indexed.t), Bits(scanned.t));
            EXPECT_EQ(indexed.segment, scanned.segment);
            EXPECT_EQ(indexed.normal, scanned.normal);
            EXPECT_EQ(indexed.point, scanned.point);
            EXPECT_EQ(indexed.surface_type, scanned.surface_type);
        }
    }
}

// Three tracks in two levels of detail make six cases, and each of them runs both tests above.
INSTANTIATE_TEST_SUITE_P(DemoTracks, GeneratedTrackGrids,
                         ::testing::Values(sTrackCase{"content", "oval"}, sTrackCase{"content", "strip"},
                                           sTrackCase{"content", "ridgeway"},
                                           sTrackCase{"content-detail8", "oval"},
                                           sTrackCase{"content-detail8", "strip"},
                                           sTrackCase{"content-detail8", "ridgeway"}),
                         [](const ::testing::TestParamInfo<sTrackCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // hyphen in the content name cannot be used; the detailed oval
                             // becomes ovalDetail8.
                             return std::string(info.param.track) +
                                    (std::strcmp(info.param.content, "content") == 0 ? "" : "Detail8");
                         });

TEST(TriangleGrid, TheDetailedTracksHoldEightTimesTheTrianglesOfTheDefaultOnes)
{
    for (const char* name : {"oval", "strip", "ridgeway"}) {
        // Index 0 is the default content and index 1 the detailed one, summed over all segments of
        // a track.
        u32 counts[2] = {};
        u32 segments[2] = {};
        const char* contents[2] = {"content", "content-detail8"};
        for (int k = 0; k < 2; ++k) {
            LoadedDemoTrack loaded;
            loaded.Load(name, contents[k]);
            ASSERT_NE(loaded.Track(), nullptr) << loaded.Error();
            segments[k] = loaded.Track()->segments.count;
            for (const qcTrackSegment* segment : loaded.Track()->segments) {
                counts[k] += segment->collision_tris.count;
            }
        }
        // The segments must stay the same in number, so the extra triangles come from finer
        // segments and not from a longer list of them.
        EXPECT_EQ(segments[1], segments[0]) << name;
        // Totals are compared, not single segments: 1000 triangles would have to become exactly
        // 8000.
        EXPECT_EQ(counts[1], counts[0] * 8) << name;
    }
}
