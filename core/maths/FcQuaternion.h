#pragma once

#include "core/maths/FcMatrix3x3.h"

// A rotation when of unit length, w first. q and ToMatrix(q) describe the
// same rotation: v·ToMatrix(q) is the vector part of q ⊗ (0, v) ⊗ q̄.
struct FcQuaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // The quaternion of a rotation matrix.
    void SetFromMatrix(const FcMatrix3x3& m);
    // The rotation matrix of this quaternion, without normalising it first.
    void ToMatrix(FcMatrix3x3& out) const;
    // The rotation Rz(roll)·Rx(pitch)·Ry(heading), as FcMatrix3x3::SetFromAngles.
    void SetFromEuler(float heading, float pitch, float roll);
    // Divides by the length; the caller makes sure it is not zero.
    void Normalise();

    // out = v rotated by q (a non-unit q also scales by its squared length).
    // In the header, as Multiply: they run many times in every step.
    static FcVector& RotateVector(FcVector& out, const FcVector& v, const FcQuaternion& q)
    {
        const FcQuaternion conjugate{q.w, -q.x, -q.y, -q.z};
        FcQuaternion r;
        Multiply(q, FcQuaternion{0.0f, v.x, v.y, v.z}, r);
        Multiply(r, conjugate, r);
        out = {r.x, r.y, r.z};
        return out;
    }
    // out = p ⊗ q, the Hamilton product: rotating by q first, then by p.
    // out may be p or q.
    static FcQuaternion& Multiply(const FcQuaternion& p, const FcQuaternion& q, FcQuaternion& out)
    {
        const FcQuaternion r{p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
                             p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                             p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                             p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
        out = r;
        return out;
    }

    bool operator==(const FcQuaternion&) const = default;
};

// Value form: block "FcQuaternion" with w, x, y, z.
FiOutputArchive& Write(FiOutputArchive& archive, const FcQuaternion& q);
// All four members are stored together, or none when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcQuaternion& q);
