/*
 * Finds where two lines cross from a ratio of cross-product lengths, without solving for the
 * point.
 */
#include "core/maths/FsRay.h"

#include <cmath>

float LineCrossingFactor(const FcVector& a, const FcVector& p, const FcVector& b, const FcVector& c)
{
    const FcVector u = p - a;
    const FcVector v = c - b;
    const FcVector w = b - a;
    const float uv = u.Cross(v).LengthSquared();
    float s;
    if (uv > 0.0f) {
        // With a = (0, 0, 0), p = (1, 0, 0), b = (2, -1, 0) and c = (2, 1, 0), q is 16/4, s is 2
        // and the result 0.5.
        const float q = w.Cross(v).LengthSquared() / uv;
        s = q == 0.0f ? 0.0f : std::sqrt(q);
    } else {
        s = u.Length() / v.Length();
    }
    return 1.0f - 1.0f / s;
}
