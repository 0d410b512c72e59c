#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcBoundingSphere.h"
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

// The point common to three planes; their normals must not be linearly
// dependent. In the header: the AI sections' corners call it many times in
// every step.
inline void IntersectThreePlanes(const FcPlane& a, const FcPlane& b, const FcPlane& c, FcVector& out)
{
    const FcVector bc = b.n.Cross(c.n);
    const FcVector ca = c.n.Cross(a.n);
    const FcVector ab = a.n.Cross(b.n);
    const FcVector sum = bc * a.d + ca * b.d + ab * c.d;
    out = sum * (1.0f / (0.0f - a.n.Dot(bc)));
}

// Whether two oriented boxes overlap (touching counts), by the 15 separating
// axes.
bool OrientedBoxesOverlap(const FcBox& a, const FcBox& b);
