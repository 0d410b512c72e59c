#pragma once

#include "core/maths/FcVector.h"

// An oriented box: unit axes and the half sizes along them.
struct FcBox {
    FcVector centre;
    FcVector x_axis{1.0f, 0.0f, 0.0f};
    FcVector y_axis{0.0f, 1.0f, 0.0f};
    FcVector z_axis{0.0f, 0.0f, 1.0f};
    FcVector extents;

    // The eight corners, signs of (x, y, z) in the order
    // (---), (+--), (++-), (-+-), (--+), (+-+), (+++), (-++).
    void GetCorners(FcVector out[8]) const;

    bool operator==(const FcBox&) const = default;
};

// Value form: block "FcBox" with centre, x_axis, y_axis, z_axis, extents.
FiOutputArchive& Write(FiOutputArchive& archive, const FcBox& box);
// Leaves the box as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcBox& box);
