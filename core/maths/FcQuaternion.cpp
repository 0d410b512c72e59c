/*
 * Converts rotations between quaternions, matrices and Euler angles, and stores quaternions in
 * archives. The signs here follow the row-vector convention of FcMatrix3x3, so SetFromMatrix
 * undoes ToMatrix up to the sign of the whole quaternion, and both must change together.
 */
#include "core/maths/FcQuaternion.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

#include <cmath>

void FcQuaternion::SetFromMatrix(const FcMatrix3x3& m)
{
    // For a rotation matrix t equals 4w², so s is 2w and f is 1/(4w), while m12 - m21 is 4wx. The
    // identity gives t = 4, s = 2, w = 1. Near w = 0 the division would magnify rounding errors,
    // hence the threshold.
    const float t = m.m00 + m.m11 + m.m22 + 1.0f;
    if (t > 0.0001f) {
        const float s = std::sqrt(t);
        const float f = 0.5f / s;
        w = s * 0.5f;
        x = (m.m12 - m.m21) * f;
        y = (m.m20 - m.m02) * f;
        z = (m.m01 - m.m10) * f;
    } else if (m.m00 > m.m11 && m.m00 > m.m22) {
        // Near a half turn: build from the largest diagonal element.
        const float s = std::sqrt(m.m00 + 1.0f - m.m11 - m.m22);
        const float f = 0.5f / s;
        x = s * 0.5f;
        y = (m.m10 + m.m01) * f;
        z = (m.m20 + m.m02) * f;
        w = (m.m12 - m.m21) * f;
    } else if (m.m11 > m.m22) {
        const float s = std::sqrt(m.m11 + 1.0f - m.m00 - m.m22);
        const float f = 0.5f / s;
        y = s * 0.5f;
        x = (m.m10 + m.m01) * f;
        z = (m.m21 + m.m12) * f;
        w = (m.m20 - m.m02) * f;
    } else {
        // A half turn about z has the diagonal -1, -1, 1 and lands here: s = 2, z = 1, the rest 0.
        const float s = std::sqrt(m.m22 + 1.0f - m.m00 - m.m11);
        const float f = 0.5f / s;
        z = s * 0.5f;
        x = (m.m20 + m.m02) * f;
        y = (m.m21 + m.m12) * f;
        w = (m.m01 - m.m10) * f;
    }
}

// Holds only for unit length: (2, 0, 0, 0) gives the identity here, whereas RotateVector would
// scale by 4.
void FcQuaternion::ToMatrix(FcMatrix3x3& out) const
{
    out.m00 = 1.0f - 2.0f * y * y - 2.0f * z * z;
    out.m01 = 2.0f * x * y + 2.0f * w * z;
    out.m02 = 2.0f * x * z - 2.0f * w * y;
    out.m10 = 2.0f * x * y - 2.0f * w * z;
    out.m11 = 1.0f - 2.0f * x * x - 2.0f * z * z;
    out.m12 = 2.0f * y * z + 2.0f * w * x;
    out.m20 = 2.0f * x * z + 2.0f * w * y;
    out.m21 = 2.0f * y * z - 2.0f * w * x;
    out.m22 = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

// The expanded product heading ⊗ pitch ⊗ roll of three single-axis quaternions; the rightmost acts
// first. Half angles are needed because q enters a rotation twice, once as its conjugate.
void FcQuaternion::SetFromEuler(float heading, float pitch, float roll)
{
    const float c1 = std::cos(heading * 0.5f), s1 = std::sin(heading * 0.5f);
    const float c2 = std::cos(pitch * 0.5f), s2 = std::sin(pitch * 0.5f);
    const float c3 = std::cos(roll * 0.5f), s3 = std::sin(roll * 0.5f);
    w = c1 * c2 * c3 + s1 * s2 * s3;
    x = c1 * s2 * c3 + s1 * c2 * s3;
    y = s1 * c2 * c3 - c1 * s2 * s3;
    z = c1 * c2 * s3 - s1 * s2 * c3;
}

void FcQuaternion::Normalise()
{
    const float r = 1.0f / std::sqrt(w * w + x * x + y * y + z * z);
    w *= r;
    x *= r;
    y *= r;
    z *= r;
}

constexpr auto kQuaternionFields = [](auto& io, auto& q) {
    io("w", q.w);
    io("x", q.x);
    io("y", q.y);
    io("z", q.z);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcQuaternion& q)
{
    return FcWriteRecord(archive, "FcQuaternion", q, kQuaternionFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcQuaternion& q)
{
    // A component the archive lacks reads as 0, not as what q held.
    FcQuaternion read{0.0f, 0.0f, 0.0f, 0.0f};
    if (FcReadBlock(archive, "FcQuaternion", read, kQuaternionFields)) {
        q = read;
    }
    return archive;
}
