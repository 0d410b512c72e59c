#pragma once

#include "core/CoreTypes.h"
#include "core/archive/PlainBinaryForm.h"
#include "core/maths/FcFloat4.h"
#include "core/maths/FcMatrix3x3.h"

#include <cstddef>

// A quaternion's four parts in any number type: a float, or FcFloat4 for
// four quaternions side by side.
template <typename T>
struct FsQuaternionOf {
    T w;
    T x;
    T y;
    T z;
};

// The Hamilton product p ⊗ q, term by term in this order: the one formula
// FcQuaternion::Multiply and RotateVector compute, whatever the number type.
template <typename T>
inline FsQuaternionOf<T> QuaternionProduct(const FsQuaternionOf<T>& p, const FsQuaternionOf<T>& q)
{
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

// (vx, vy, vz) turned by q: the vector part of q ⊗ (0, v) ⊗ q̄.
template <typename T>
inline void TurnByQuaternion(const FsQuaternionOf<T>& q, const T& vx, const T& vy, const T& vz, T& ox, T& oy, T& oz)
{
    const FsQuaternionOf<T> conjugate{q.w, -q.x, -q.y, -q.z};
    const FsQuaternionOf<T> r = QuaternionProduct(q, FsQuaternionOf<T>{T(0.0f), vx, vy, vz});
    const FsQuaternionOf<T> turned = QuaternionProduct(r, conjugate);
    ox = turned.x;
    oy = turned.y;
    oz = turned.z;
}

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
        const FsQuaternionOf<float> p{q.w, q.x, q.y, q.z};
        FcVector turned;
        TurnByQuaternion(p, v.x, v.y, v.z, turned.x, turned.y, turned.z);
        out = turned;
        return out;
    }
    // out[i] = in[i] rotated by q for count vectors, four at a time: each
    // the floats RotateVector gives. out and in must not overlap.
    static void RotateVectors(FcVector* out, const FcVector* in, u32 count, const FcQuaternion& q)
    {
        const FsQuaternionOf<FcFloat4> turn{q.w, q.x, q.y, q.z};
        for (u32 first = 0; first < count; first += 4) {
            // A group short of four turns zeros in its spare lanes.
            const u32 n = count - first < 4 ? count - first : 4;
            const auto part = [&](u32 i, float FcVector::*axis) { return i < n ? in[first + i].*axis : 0.0f; };
            const auto lanes = [&](float FcVector::*axis) {
                return FcFloat4(part(0, axis), part(1, axis), part(2, axis), part(3, axis));
            };
            FcFloat4 x;
            FcFloat4 y;
            FcFloat4 z;
            TurnByQuaternion(turn, lanes(&FcVector::x), lanes(&FcVector::y), lanes(&FcVector::z), x, y, z);
            StoreLanesAsPoints(x, y, z, n, out + first);
        }
    }
    // out = p ⊗ q, the Hamilton product: rotating by q first, then by p.
    // out may be p or q.
    static FcQuaternion& Multiply(const FcQuaternion& p, const FcQuaternion& q, FcQuaternion& out)
    {
        const FsQuaternionOf<float> r =
            QuaternionProduct(FsQuaternionOf<float>{p.w, p.x, p.y, p.z}, FsQuaternionOf<float>{q.w, q.x, q.y, q.z});
        out = {r.w, r.x, r.y, r.z};
        return out;
    }

    bool operator==(const FcQuaternion&) const = default;
};

// Stored as its members in order, as they lie in memory (PlainBinaryForm.h).
template <>
inline constexpr u32 FcPlainBinarySize<FcQuaternion> = FcPlainRecordSize<FcQuaternion>(16);
static_assert(sizeof(FcQuaternion) == 16 &&
              offsetof(FcQuaternion, w) == 0 &&
              offsetof(FcQuaternion, x) == 4 &&
              offsetof(FcQuaternion, y) == 8 &&
              offsetof(FcQuaternion, z) == 12);

// Value form: block "FcQuaternion" with w, x, y, z.
FiOutputArchive& Write(FiOutputArchive& archive, const FcQuaternion& q);
// All four members are stored together, or none when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcQuaternion& q);
