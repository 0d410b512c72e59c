#pragma once

#include "core/maths/FcMatrix3x3.h"

// Places an object: a point v maps to (v ∘ scaling)·rotation + translation,
// scale first, then rotate, then translate. The default is the identity.
struct FcTransform {
    FcVector scaling{1.0f, 1.0f, 1.0f};
    FcMatrix3x3 rotation;
    FcVector translation;

    void SetRotation(const FcMatrix3x3& r) { rotation = r; }
    void SetTranslation(const FcVector& t) { translation = t; }
    // this = this followed by parent (exact for a uniform parent scaling).
    void Compose(const FcTransform& parent);
    // this = the inverse of this (exact for a uniform scaling); a near-zero
    // scale inverts to the largest float instead of dividing by it.
    void Invert();
    // This as a 4×4 matrix for row vectors (x, y, z, 1), row by row.
    void ToMatrix4x4(float out[16]) const;
    FcVector TransformPoint(const FcVector& v) const { return Scale(v, scaling) * rotation + translation; }

    bool operator==(const FcTransform&) const = default;
};

// out = local followed by parent; out may be local or parent.
FcTransform& ComposeTransforms(FcTransform& out, const FcTransform& local, const FcTransform& parent);

// Value form: block "FcTransform" with scaling, rotation, translation.
FiOutputArchive& Write(FiOutputArchive& archive, const FcTransform& t);
// Leaves the transform as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcTransform& t);
