#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"

#include <bit>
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
    // cos(±0) is exactly 1 and sin(±0) exactly ±0: a turn by no angle (a
    // wobble without brakes) does without the library.
    const bool none = angle == 0.0f;
    const float c = none ? 1.0f : std::cos(angle);
    const float s = none ? angle : std::sin(angle);
    return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1.0f - c));
}

// std::acos that keeps its last argument and answer: asked again for the
// same float, bit for bit, it answers without working it out again. The
// pads' ground normals and a step's surface and up directions repeat.
class FcRememberedAcos {
public:
    float operator()(float x)
    {
        const u32 bits = std::bit_cast<u32>(x);
        if (!m_known || bits != m_bits) {
            m_bits = bits;
            m_value = std::acos(x);
            m_known = true;
        }
        return m_value;
    }

private:
    u32 m_bits = 0;
    float m_value = 0.0f;
    bool m_known = false;
};
