/*
 * Chains, inverts and stores transforms made of a scaling, a rotation and a translation. Three
 * axis factors cannot hold the shear that arises when an uneven scaling follows a rotation, so
 * both composing and inverting pass through WeightedScaling, which blends the factors instead.
 */
#include "core/maths/FcTransform.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

#include <cmath>
#include <limits>

namespace {

// Scaling weights: component i of s scaled by row i of r, squared, against k.
FcVector WeightedScaling(const FcVector& s, const FcMatrix3x3& r, const FcVector& k)
{
    // The squared elements of a rotation's row add up to 1, so a uniform k passes through
    // unchanged. If row 0 is (0, 1, 0) and k is (2, 3, 4), the x factor is s.x · 3.
    const FcVector squares[3] = {Scale(r.Row(0), r.Row(0)), Scale(r.Row(1), r.Row(1)),
                                 Scale(r.Row(2), r.Row(2))};
    return {s.x * squares[0].Dot(k), s.y * squares[1].Dot(k), s.z * squares[2].Dot(k)};
}

} // namespace

// The local translation is mapped by parent just as TransformPoint maps a point.
FcTransform& ComposeTransforms(FcTransform& out, const FcTransform& local, const FcTransform& parent)
{
    // Every element is computed before any is stored: out may alias either input.
    const FcVector translation = Scale(local.translation, parent.scaling) * parent.rotation + parent.translation;
    const FcVector scaling = WeightedScaling(local.scaling, local.rotation, parent.scaling);
    FcMatrix3x3 rotation;
    FcMatrix3x3::Multiply(rotation, local.rotation, parent.rotation);
    out.translation = translation;
    out.scaling = scaling;
    out.rotation = rotation;
    return out;
}

void FcTransform::Compose(const FcTransform& parent)
{
    ComposeTransforms(*this, *this, parent);
}

// The order matters: the transpose is the inverse only for a pure rotation, and both later steps
// use it, the last one also the new scaling. Scale 2 with translation (4, 0, 0) and no rotation
// becomes scale 0.5 with translation (-2, 0, 0).
void FcTransform::Invert()
{
    rotation.Transpose();
    auto inverse = [](float s) {
        return std::fabs(s) < 0.000001f ? std::numeric_limits<float>::max() : 1.0f / s;
    };
    const FcVector inverseScale{inverse(scaling.x), inverse(scaling.y), inverse(scaling.z)};
    scaling = WeightedScaling({1.0f, 1.0f, 1.0f}, rotation, inverseScale);
    translation = Scale(-translation, scaling) * rotation;
}

void FcTransform::ToMatrix4x4(float out[16]) const
{
    const float s[3] = {scaling.x, scaling.y, scaling.z};
    for (int i = 0; i < 3; ++i) {
        // Scaling acts before rotation, so factor i multiplies the whole of row i, not column i.
        const FcVector row = rotation.Row(i) * s[i];
        out[i * 4 + 0] = row.x;
        out[i * 4 + 1] = row.y;
        out[i * 4 + 2] = row.z;
        out[i * 4 + 3] = 0.0f;
    }
    out[12] = translation.x;
    out[13] = translation.y;
    out[14] = translation.z;
    out[15] = 1.0f;
}

constexpr auto kTransformFields = [](auto& io, auto& t) {
    io("scaling", t.scaling);
    io("rotation", t.rotation);
    io("translation", t.translation);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcTransform& t)
{
    return FcWriteRecord(archive, "FcTransform", t, kTransformFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcTransform& t)
{
    return FcReadRecord(archive, "FcTransform", t, kTransformFields);
}
