#pragma once

#include "core/maths/FcVector.h"

// A rotation or general linear map for row vectors: the image of v is v·M,
// and row i of a rotation is the image of the i-th axis. mij is row i,
// column j; the default is the identity.
struct FcMatrix3x3 {
    float m00 = 1.0f, m01 = 0.0f, m02 = 0.0f;
    float m10 = 0.0f, m11 = 1.0f, m12 = 0.0f;
    float m20 = 0.0f, m21 = 0.0f, m22 = 1.0f;

    void SetIdentity() { *this = FcMatrix3x3{}; }
    // Exactly the identity, a negative zero counting as zero.
    bool IsIdentity() const;

    // The cofactor inverse, in place; the caller passes an invertible matrix.
    void Invert();
    void Transpose();
    // Rz(roll)·Rx(pitch)·Ry(heading): roll first, then pitch, then heading.
    void SetFromAngles(float heading, float pitch, float roll);
    // Rotation by angle about a unit axis.
    void SetFromAxisAngle(const FcVector& axis, float angle);
    void SetRotationX(float angle);
    void SetRotationY(float angle);
    void SetRotationZ(float angle);

    FcVector Row(int i) const;

    static FcVector& TransformVector(FcVector& out, const FcVector& v, const FcMatrix3x3& m);
    // out = a·b, every element computed before any is stored: out may be a or b.
    static FcMatrix3x3& Multiply(FcMatrix3x3& out, const FcMatrix3x3& a, const FcMatrix3x3& b);
    // this = this·b; b may be this.
    void MultiplyInPlace(const FcMatrix3x3& b);

    bool operator==(const FcMatrix3x3&) const = default;
};

// v·M
inline FcVector operator*(const FcVector& v, const FcMatrix3x3& m)
{
    return {v.x * m.m00 + v.y * m.m10 + v.z * m.m20,
            v.x * m.m01 + v.y * m.m11 + v.z * m.m21,
            v.x * m.m02 + v.y * m.m12 + v.z * m.m22};
}

// Value form: block "FcMatrix3x3", the identity flag, and the nine elements
// in row order only when the flag is false.
FiOutputArchive& Write(FiOutputArchive& archive, const FcMatrix3x3& m);
// Leaves the matrix as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcMatrix3x3& m);
