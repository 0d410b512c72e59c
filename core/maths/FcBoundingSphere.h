#pragma once

#include "core/archive/PlainBinaryForm.h"
#include "core/maths/FcVector.h"

#include <cstddef>

// A sphere with its squared radius stored beside the radius; nothing here
// recomputes either from the other.
struct FcBoundingSphere {
    FcVector position;
    float radius = 0.0f;
    float radius_squared = 0.0f;

    bool operator==(const FcBoundingSphere&) const = default;
};

// Stored as its members in order, as they lie in memory (PlainBinaryForm.h).
template <>
inline constexpr u32 FcPlainBinarySize<FcBoundingSphere> = FcPlainRecordSize<FcBoundingSphere>(20);
static_assert(sizeof(FcBoundingSphere) == 20 &&
              offsetof(FcBoundingSphere, position) == 0 &&
              offsetof(FcBoundingSphere, radius) == 12 &&
              offsetof(FcBoundingSphere, radius_squared) == 16);

// Value form: block "FcBoundingSphere" with position, radius, radius_squared.
FiOutputArchive& Write(FiOutputArchive& archive, const FcBoundingSphere& sphere);
// Leaves the sphere as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcBoundingSphere& sphere);
