#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcBoundingSphere.h"
#include "core/maths/FcFloat4.h"
#include "core/maths/FcBox.h"
#include "core/maths/FcPlane.h"
#include "core/maths/FsRay.h"
#include "sim/geometry/FsTriangle.h"

// Geometric questions of the simulation and the track. They run for every
// blade against the triangles near it at every server step, so they allocate
// nothing and stop at the first deciding comparison. None of them checks for
// degenerate input.

// The tolerances every test shares (each the float nearest the decimal).
constexpr float kGeometryEpsilon = 0.000001f;
constexpr float kJustBelowOne = 0x1.FFFFDEp-1f;  // 0.99999899: 17 units in the last place below 1
constexpr float kJustAboveOne = 0x1.00001p0f;    // 1.00000095: 8 units in the last place above 1

// Whether p, projected along the triangle's dominant normal axis, lies in the
// triangle (edges and vertices included). The distance from the plane is not
// looked at.
bool PointInTriangle(const FsTriangle& triangle, const FcVector& p);

// A triangle as PointInTriangle projects it: the two axes it keeps, the
// first corner and the edges from it along them, and the divisor of the
// first coordinate. Worked out once for a triangle tested many times.
struct FsProjectedTriangle {
    float ai = 0.0f;
    float aj = 0.0f;
    float bi = 0.0f;  // b - a
    float bj = 0.0f;
    float ci = 0.0f;  // c - a
    float cj = 0.0f;
    float divisor = 0.0f;  // cj bi - bj ci
    u8 i = 0;
    u8 j = 0;
};
FsProjectedTriangle ProjectTriangle(const FsTriangle& triangle);

// PointInTriangle of the triangle that was projected: the same answer.
inline bool PointInProjectedTriangle(const FsProjectedTriangle& triangle, const FcVector& p)
{
    const float pi = triangle.i == 0 ? p.x : (triangle.i == 1 ? p.y : p.z);
    const float pj = triangle.j == 1 ? p.y : (triangle.j == 2 ? p.z : p.x);
    const float qi = pi - triangle.ai;
    const float qj = pj - triangle.aj;
    float u;
    float v;
    if (triangle.bi == 0.0f) {
        u = qi / triangle.ci;
        if (!(u >= kGeometryEpsilon && u <= kJustBelowOne)) {
            return false;
        }
        v = (qj - u * triangle.cj) / triangle.bj;
    } else {
        u = (qj * triangle.bi - triangle.bj * qi) / triangle.divisor;
        if (!(u >= -kGeometryEpsilon && u <= kJustAboveOne)) {
            return false;
        }
        v = (qi - u * triangle.ci) / triangle.bi;
    }
    return v >= -kGeometryEpsilon && u + v <= kJustAboveOne;
}

// The two axes (0 x, 1 y, 2 z, in that order) that PointInTriangle keeps for
// a normal: the dominant one is dropped, ties going to x first, then y.
void ProjectionAxes(const FcVector& normal, int& i, int& j);

// Whether the segment p0-p1 touches or enters the sphere (its position and
// radius_squared are used). A zero-length segment is not handled.
bool SegmentHitsSphere(const FcVector& p0, const FcVector& p1, const FcBoundingSphere& sphere);

// Whether the triangle and the sphere touch.
bool TriangleHitsSphere(const FsTriangle& triangle, const FcBoundingSphere& sphere);

// Casts the ray at the triangles [first, last). A triangle hit from the side
// its normal points to at a fraction strictly below best replaces best and
// sets index (counted from first). True when this call improved best.
bool RayCastTriangles(const FsTriangle* first, const FsTriangle* last, const FsRay& ray, float& best,
                      u32& index);

// The plane part of the test RayCastTriangles makes of each triangle: true,
// with the fraction in t, when the ray meets the triangle's plane from the
// side its normal points to, within the ray's reach.
inline bool RayMeetsPlane(const FsTriangle& triangle, const FsRay& ray, float& t)
{
    const FcPlane& plane = triangle.plane;
    const float denominator = plane.n.Dot(ray.direction);
    if (!(denominator < -kGeometryEpsilon)) {
        return false;  // parallel, or arriving from behind
    }
    t = (-plane.d - plane.n.Dot(ray.origin)) / (denominator * ray.length);
    return t >= -kGeometryEpsilon && t <= kJustAboveOne;
}

// The whole test: the plane met strictly below limit, at a point inside the
// triangle.
inline bool RayHitsTriangle(const FsTriangle& triangle, const FsRay& ray, float limit, float& t)
{
    return RayMeetsPlane(triangle, ray, t) && t < limit && PointInTriangle(triangle, ray.PointAt(t));
}

// A plane's normal and distance in any number type: a float, or FcFloat4
// for four planes side by side.
template <typename T>
struct FsPlaneOf {
    T nx;
    T ny;
    T nz;
    T d;
};

// The point common to three planes, (b.n × c.n) a.d + (c.n × a.n) b.d +
// (a.n × b.n) c.d over -(a.n · (b.n × c.n)), term by term in the order of
// FcVector's operations: the one formula for a float and for four at once.
template <typename T>
struct FsCrossOf {
    T x;
    T y;
    T z;
};

// b.n × c.n, the part of the meeting point that the first plane plays no
// part in.
template <typename T>
inline FsCrossOf<T> NormalsCrossOf(const FsPlaneOf<T>& b, const FsPlaneOf<T>& c)
{
    return {b.ny * c.nz - b.nz * c.ny, b.nz * c.nx - b.nx * c.nz, b.nx * c.ny - b.ny * c.nx};
}

// The meeting point with b.n × c.n given.
template <typename T>
inline void IntersectPlanesWith(const FsPlaneOf<T>& a, const FsPlaneOf<T>& b, const FsPlaneOf<T>& c,
                                const FsCrossOf<T>& bc, T& x, T& y, T& z)
{
    const T cax = c.ny * a.nz - c.nz * a.ny;
    const T cay = c.nz * a.nx - c.nx * a.nz;
    const T caz = c.nx * a.ny - c.ny * a.nx;
    const T abx = a.ny * b.nz - a.nz * b.ny;
    const T aby = a.nz * b.nx - a.nx * b.nz;
    const T abz = a.nx * b.ny - a.ny * b.nx;
    const T scale = T(1.0f) / (T(0.0f) - (a.nx * bc.x + a.ny * bc.y + a.nz * bc.z));
    x = (bc.x * a.d + cax * b.d + abx * c.d) * scale;
    y = (bc.y * a.d + cay * b.d + aby * c.d) * scale;
    z = (bc.z * a.d + caz * b.d + abz * c.d) * scale;
}

template <typename T>
inline void IntersectPlanesOf(const FsPlaneOf<T>& a, const FsPlaneOf<T>& b, const FsPlaneOf<T>& c, T& x, T& y, T& z)
{
    IntersectPlanesWith(a, b, c, NormalsCrossOf(b, c), x, y, z);
}

// The point common to three planes; their normals must not be linearly
// dependent. In the header: the AI sections' corners call it many times in
// every step.
inline void IntersectThreePlanes(const FcPlane& a, const FcPlane& b, const FcPlane& c, FcVector& out)
{
    const auto planeOf = [](const FcPlane& p) { return FsPlaneOf<float>{p.n.x, p.n.y, p.n.z, p.d}; };
    IntersectPlanesOf(planeOf(a), planeOf(b), planeOf(c), out.x, out.y, out.z);
}

// IntersectThreePlanes for up to four triples at once (count, 1 to 4):
// out[i] is the point common to a[i], b[i] and c[i], the floats the single
// intersection gives.
void IntersectThreePlanes(const FcPlane* const a[], const FcPlane* const b[], const FcPlane* const c[], u32 count,
                          FcVector* out);

// The second and third planes of up to four triples, side by side, with
// their normals' cross products: where many first planes meet the same
// pairs, the pairs' part of IntersectThreePlanes is done once.
class FcPlanePairs {
public:
    // The pairs (b[i], c[i]) of the first count (1 to 4).
    void Set(const FcPlane* const b[], const FcPlane* const c[], u32 count);
    // With p[i] the point IntersectThreePlanes(a, b[i], c[i], p[i]) gives,
    // the distance (p[i] - p[0]).Length() of each pair: the same floats.
    // Lanes past the pairs set repeat the first pair.
    void DistancesFromFirst(const FcPlane& a, float (&distances)[4]) const;

private:
    // Lanes of b's normal and distance, c's, then b.n × c.n.
    float m_lanes[11][4] = {};
};

// Whether two oriented boxes overlap (touching counts), by the 15 separating
// axes.
bool OrientedBoxesOverlap(const FcBox& a, const FcBox& b);
