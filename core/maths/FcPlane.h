#pragma once

#include "core/archive/PlainBinaryForm.h"
#include "core/maths/FcVector.h"

#include <cstddef>

// The points p with n·p + d = 0; Set keeps n at unit length.
struct FcPlane {
    FcVector n;
    float d = 0.0f;

    // Stores both, then scales them so that n has unit length (the plane
    // stays where it is). A normal already within 0.000001 of unit squared
    // length is kept as given.
    void Set(const FcVector& normal, float distance)
    {
        n = normal;
        d = distance;
        const float m = n.LengthSquared();
        if (std::fabs(m - 1.0f) < 0.000001f) {
            return;
        }
        const float r = 1.0f / std::sqrt(m);
        n *= r;
        d *= r;
    }
    // Signed distance of p from the plane (for a unit normal).
    float Distance(const FcVector& p) const { return n.Dot(p) + d; }

    bool operator==(const FcPlane&) const = default;
};

// Stored as its members in order, as they lie in memory (PlainBinaryForm.h).
template <>
inline constexpr u32 FcPlainBinarySize<FcPlane> = FcPlainRecordSize<FcPlane>(16);
static_assert(sizeof(FcPlane) == 16 &&
              offsetof(FcPlane, n) == 0 &&
              offsetof(FcPlane, d) == 12);

// Value form: block "FcPlane" with n (an FcVector) and d.
FiOutputArchive& Write(FiOutputArchive& archive, const FcPlane& plane);
// Leaves the plane as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcPlane& plane);
