#pragma once

#include "core/CoreTypes.h"
#include "core/archive/PlainBinaryForm.h"

#include <cmath>
#include <cstddef>

class FcTextSink;
class FcTextSource;
class FiInputArchive;
class FiOutputArchive;

// A point or direction in three dimensions; a row vector (v' = v·M).
struct FcVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // A cheap estimate of the length, within about 13% of it.
    float ApproxLength() const;
    // True when every component is strictly within 0.000001 of zero.
    bool IsSmall() const { return std::fabs(x) < 0.000001f && std::fabs(y) < 0.000001f && std::fabs(z) < 0.000001f; }
    // Scales to unit length; the caller makes sure the length is not zero.
    void Normalise()
    {
        const float r = 1.0f / Length();
        x *= r;
        y *= r;
        z *= r;
    }
    // Whether this and other are at most d apart; false for a NaN distance.
    bool IsWithinDistance(const FcVector& other, float d) const;

    static FcVector& Add(FcVector& out, const FcVector& a, const FcVector& b);

    float Dot(const FcVector& v) const { return x * v.x + y * v.y + z * v.z; }
    FcVector Cross(const FcVector& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    float LengthSquared() const { return Dot(*this); }

    FcVector operator+(const FcVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    FcVector operator-(const FcVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    FcVector operator-() const { return {-x, -y, -z}; }
    FcVector operator*(float s) const { return {x * s, y * s, z * s}; }
    FcVector& operator+=(const FcVector& v) { return *this = *this + v; }
    FcVector& operator-=(const FcVector& v) { return *this = *this - v; }
    FcVector& operator*=(float s) { return *this = *this * s; }
    bool operator==(const FcVector&) const = default;
};

// Stored as its members in order, as they lie in memory (PlainBinaryForm.h).
template <>
inline constexpr u32 FcPlainBinarySize<FcVector> = FcPlainRecordSize<FcVector>(12);
static_assert(sizeof(FcVector) == 12 &&
              offsetof(FcVector, x) == 0 &&
              offsetof(FcVector, y) == 4 &&
              offsetof(FcVector, z) == 8);

inline FcVector operator*(float s, const FcVector& v)
{
    return v * s;
}

// Component-by-component product (the scaling of a transform).
inline FcVector Scale(const FcVector& a, const FcVector& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Value form: block "FcVector" with x, y, z.
FiOutputArchive& Write(FiOutputArchive& archive, const FcVector& v);
// Leaves the vector as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcVector& v);

// Text form: "(x , y , z)".
FcTextSink& PrintText(FcTextSink& sink, const FcVector& value);
// Reads a parenthesised list of three numbers.
FcTextSource& ParseText(FcTextSource& source, FcVector& value);
