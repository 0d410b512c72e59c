#pragma once

#include "core/maths/FcVector.h"

// A sphere with its squared radius stored beside the radius; nothing here
// recomputes either from the other.
struct FcBoundingSphere {
    FcVector position;
    float radius = 0.0f;
    float radius_squared = 0.0f;

    bool operator==(const FcBoundingSphere&) const = default;
};

// Value form: block "FcBoundingSphere" with position, radius, radius_squared.
FiOutputArchive& Write(FiOutputArchive& archive, const FcBoundingSphere& sphere);
// Leaves the sphere as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcBoundingSphere& sphere);
