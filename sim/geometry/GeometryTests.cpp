/*
 * Answers overlap, containment and ray questions about triangles, spheres, boxes and planes.
 * Triangle containment drops one axis and works in two dimensions; the sphere test and the ray
 * cast both build on it. The box test looks for a separating axis and gives up at the first one
 * found. The plane code runs up to four intersections side by side, and a plane-pair object keeps
 * the part that does not depend on the first plane, so it has to be set before distances are asked
 * of it.
 */
#include "sim/geometry/GeometryTests.h"

#include <cmath>

// Ties the hexadecimal literals to their decimal values, so an accidental change to either
// constant stops the build.
static_assert(kJustBelowOne == 0.99999899f);
static_assert(kJustAboveOne == 1.00000095f);

namespace {

float Component(const FcVector& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Both bounds included; a NaN lies outside.
bool Within(float value, float lo, float hi)
{
    return value >= lo && value <= hi;
}

}  // namespace

void ProjectionAxes(const FcVector& n, int& i, int& j)
{
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    // Taking the larger of y and z first lets two comparisons settle all ties. For (0.6, 0, 0.8),
    // m is 0.8 and comes from z, so x and y are kept.
    const float m = az > ay ? az : ay;
    if (ax >= m) {
        i = 1;
        j = 2;
    } else if (m == ay) {
        i = 0;
        j = 2;
    } else {
        i = 0;
        j = 1;
    }
}

FsProjectedTriangle ProjectTriangle(const FsTriangle& triangle)
{
    int i;
    int j;
    ProjectionAxes(triangle.plane.n, i, j);
    const FcVector b = triangle.b - triangle.a;
    const FcVector c = triangle.c - triangle.a;
    FsProjectedTriangle out;
    out.i = static_cast<u8>(i);
    out.j = static_cast<u8>(j);
    out.ai = Component(triangle.a, i);
    out.aj = Component(triangle.a, j);
    out.bi = Component(b, i);
    out.bj = Component(b, j);
    out.ci = Component(c, i);
    out.cj = Component(c, j);
    // Twice the signed area of the projected triangle: edges (2, 0) and (0, 3) give 3 * 2 - 0 * 0
    // = 6. Dropping the dominant axis keeps it away from 0 unless the triangle itself has almost
    // no area.
    out.divisor = out.cj * out.bi - out.bj * out.ci;
    return out;
}

bool PointInTriangle(const FsTriangle& triangle, const FcVector& p)
{
    return PointInProjectedTriangle(ProjectTriangle(triangle), p);
}

bool SegmentHitsSphere(const FcVector& p0, const FcVector& p1, const FcBoundingSphere& sphere)
{
    const FcVector d = p1 - p0;
    const float dd = d.Dot(d);
    // The fraction along the segment at which its line comes nearest the centre; it may lie
    // outside 0 to 1.
    const float s = (sphere.position - p0).Dot(d) / dd;
    const FcVector nearest = p0 + d * s;
    const float h = (sphere.position - nearest).LengthSquared();
    const float rr = sphere.radius_squared;
    if (!(h <= rr)) {
        return false;  // the line passes outside (or the input was not finite)
    }
    if (h == rr) {
        return Within(s, 0.0f, 1.0f);  // tangent: only the touching point counts
    }
    // Half the chord as a fraction of the segment. From (0, 0, 0) to (4, 0, 0) with the centre at
    // (1, 1, 0) and radius_squared 2, s is 0.25, h is 1 and k is sqrt(1 / 16) = 0.25, so the line
    // is inside from 0 to 0.5.
    const float k = std::sqrt((rr - h) / dd);
    const float enter = s - k;
    const float leave = s + k;
    // Only two crossings on the same side rule out a hit. One below 0 and the other above 1 means
    // the whole segment lies inside the sphere, which counts.
    if (enter < 0.0f && leave < 0.0f) {
        return false;
    }
    if (enter > 1.0f && leave > 1.0f) {
        return false;
    }
    return true;
}

bool TriangleHitsSphere(const FsTriangle& triangle, const FcBoundingSphere& sphere)
{
    const FcVector& centre = sphere.position;
    // If the plane is already beyond the radius, no point of the triangle can be nearer.
    const float e = triangle.plane.Distance(centre);
    if (std::fabs(e) > sphere.radius) {
        return false;
    }
    const float rr = sphere.radius_squared;
    const FcVector* vertices[3] = {&triangle.a, &triangle.b, &triangle.c};
    for (const FcVector* vertex : vertices) {
        const FcVector delta = *vertex - centre;
        float sum = delta.x * delta.x;
        // Squares only add up, so a partial sum over the limit settles this corner early.
        if (sum > rr) {
            continue;
        }
        sum += delta.y * delta.y;
        if (sum > rr) {
            continue;
        }
        sum += delta.z * delta.z;
        if (sum <= rr) {
            return true;
        }
    }
    // With a unit normal this is the centre dropped onto the plane; it catches a sphere touching
    // the face while all corners lie outside it.
    if (PointInTriangle(triangle, centre - triangle.plane.n * e)) {
        return true;
    }
    // What remains is a sphere that reaches over an edge, with its centre projecting outside the
    // triangle.
    return SegmentHitsSphere(triangle.a, triangle.b, sphere) || SegmentHitsSphere(triangle.b, triangle.c, sphere) ||
           SegmentHitsSphere(triangle.c, triangle.a, sphere);
}

bool RayCastTriangles(const FsTriangle* first, const FsTriangle* last, const FsRay& ray, float& best, u32& index)
{
    bool improved = false;
    for (const FsTriangle* triangle = first; triangle != last; ++triangle) {
        float t;
        // Passing best as the limit makes each later triangle beat the nearest so far; an equal
        // fraction leaves the earlier one in place. The caller must set best beforehand.
        if (RayHitsTriangle(*triangle, ray, best, t)) {
            best = t;
            index = static_cast<u32>(triangle - first);
            improved = true;
        }
    }
    return improved;
}

bool OrientedBoxesOverlap(const FcBox& boxA, const FcBox& boxB)
{
    const FcVector* axesA[3] = {&boxA.x_axis, &boxA.y_axis, &boxA.z_axis};
    const FcVector* axesB[3] = {&boxB.x_axis, &boxB.y_axis, &boxB.z_axis};
    const float a[3] = {boxA.extents.x, boxA.extents.y, boxA.extents.z};
    const float b[3] = {boxB.extents.x, boxB.extents.y, boxB.extents.z};

    const FcVector offset = boxB.centre - boxA.centre;
    float r[3][3];
    float absR[3][3];
    float t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = offset.Dot(*axesA[i]);
        for (int j = 0; j < 3; ++j) {
            // Box B's axes expressed in A's, worked out once for all the axes tested below.
            r[i][j] = axesA[i]->Dot(*axesB[j]);
            absR[i][j] = std::fabs(r[i][j]);
        }
    }

    for (int i = 0; i < 3; ++i) {
        // Aligned boxes with half extents 1 and centres 2.5 apart on x give 2.5 > 1 + 1, so they
        // are separate; at 2 apart they touch and the test goes on.
        if (std::fabs(t[i]) > a[i] + b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2]) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        if (std::fabs(offset.Dot(*axesB[j])) > b[j] + a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j]) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // The centre offset along the cross product of A's axis i and B's axis j, written out
            // from the products above. Exactly parallel axes give 0 on both sides, and the strict
            // comparison then rejects nothing.
            const float separation = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            const float reach =
                a[i1] * absR[i2][j] + a[i2] * absR[i1][j] + b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
            if (separation > reach) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// Up to four planes turned into lanes of normals and distances; spare lanes
// repeat the first plane.
FsPlaneOf<FcFloat4> PlaneLanes(const FcPlane* const planes[], u32 count)
{
    // Loading from n.x reads four floats in a row, so d comes along with the normal.
    const auto row = [&](u32 i) { return FcFloat4::Load(&planes[i < count ? i : 0]->n.x); };
    FsPlaneOf<FcFloat4> out{row(0), row(1), row(2), row(3)};
    FcFloat4::Transpose(out.nx, out.ny, out.nz, out.d);
    return out;
}

}  // namespace

void IntersectThreePlanes(const FcPlane* const a[], const FcPlane* const b[], const FcPlane* const c[], u32 count,
                          FcVector* out)
{
    // Each plane is four floats in a row (normal, distance): four planes
    // loaded and turned into lanes of normals and distances. Spare lanes
    // repeat the first triple; their answers are dropped.
    static_assert(sizeof(FcPlane) == 4 * sizeof(float));
    FcFloat4 x;
    FcFloat4 y;
    FcFloat4 z;
    IntersectPlanesOf(PlaneLanes(a, count), PlaneLanes(b, count), PlaneLanes(c, count), x, y, z);
    StoreLanesAsPoints(x, y, z, count, out);
}

void FcPlanePairs::Set(const FcPlane* const b[], const FcPlane* const c[], u32 count)
{
    const FsPlaneOf<FcFloat4> bs = PlaneLanes(b, count);
    const FsPlaneOf<FcFloat4> cs = PlaneLanes(c, count);
    const FsCrossOf<FcFloat4> bc = NormalsCrossOf(bs, cs);
    // DistancesFromFirst reads these by number: 0 to 3 are b, 4 to 7 are c and 8 to 10 the cross
    // product. The order must change in both places.
    const FcFloat4 lanes[11] = {bs.nx, bs.ny, bs.nz, bs.d, cs.nx, cs.ny, cs.nz, cs.d, bc.x, bc.y, bc.z};
    for (u32 i = 0; i < 11; ++i) {
        lanes[i].Store(m_lanes[i]);
    }
}

void FcPlanePairs::DistancesFromFirst(const FcPlane& a, float (&distances)[4]) const
{
    const auto lane = [this](u32 i) { return FcFloat4::Load(m_lanes[i]); };
    // The one first plane is repeated in all four lanes to meet each stored pair.
    const FsPlaneOf<FcFloat4> as{FcFloat4(a.n.x), FcFloat4(a.n.y), FcFloat4(a.n.z), FcFloat4(a.d)};
    FcFloat4 x;
    FcFloat4 y;
    FcFloat4 z;
    IntersectPlanesWith(as, {lane(0), lane(1), lane(2), lane(3)}, {lane(4), lane(5), lane(6), lane(7)},
                        {lane(8), lane(9), lane(10)}, x, y, z);
    // Measured from lane 0, so with finite points distances[0] is 0, as are the spare lanes that
    // repeat the first pair.
    const FcFloat4 dx = x - x.FirstLane();
    const FcFloat4 dy = y - y.FirstLane();
    const FcFloat4 dz = z - z.FirstLane();
    Sqrt(dx * dx + dy * dy + dz * dz).Store(distances);
}
