#pragma once

#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"

#include <cmath>

// Small helpers of the blade's step and force model.

inline float ClampValue(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// -1, 0 or +1.
inline float SignOf(float v)
{
    return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f);
}

// value moved towards target by at most up (rising) or down (falling),
// without passing it.
inline float MoveTowards(float value, float target, float up, float down)
{
    if (value < target) {
        return std::fmin(value + up, target);
    }
    if (value > target) {
        return std::fmax(value - down, target);
    }
    return value;
}

// v turned by the rotation q (body to world).
inline FcVector RotatedBy(const FcQuaternion& q, const FcVector& v)
{
    FcVector out;
    FcQuaternion::RotateVector(out, v, q);
    return out;
}

// v turned by angle (right-handed) about the unit axis k.
inline FcVector RotateAboutAxis(const FcVector& v, const FcVector& k, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1.0f - c));
}
