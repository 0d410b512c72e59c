#pragma once

#include "core/CoreTypes.h"
#include "core/archive/PlainBinaryForm.h"
#include "core/maths/FcPlane.h"

#include <cstddef>

class FiInputArchive;
class FiOutputArchive;

// One collision triangle: its plane and the positions of its three vertices
// in the common track's packed vertex array.
struct qsCollisionTriangle {
    FcPlane plane;  // n points to the side from which the triangle is hit
    u16 indices[3] = {0, 0, 0};
    s8 surface_type = 0;

    bool operator==(const qsCollisionTriangle& other) const
    {
        return plane == other.plane && indices[0] == other.indices[0] && indices[1] == other.indices[1] &&
               indices[2] == other.indices[2] && surface_type == other.surface_type;
    }
};

// Stored as the plane, the indices and the surface type in order: the first
// 23 bytes, without the padding (PlainBinaryForm.h).
template <>
inline constexpr u32 FcPlainBinarySize<qsCollisionTriangle> = FcPlainRecordSize<qsCollisionTriangle>(23);
static_assert(offsetof(qsCollisionTriangle, plane) == 0 && offsetof(qsCollisionTriangle, indices) == 16 &&
              offsetof(qsCollisionTriangle, surface_type) == 22);

// Value form: block "qsCollisionTriangle", the plane, FieldName "indices" and
// a Nat16 array of 3, Int8 surface_type. (The writer names the indices.)
FiOutputArchive& Write(FiOutputArchive& archive, const qsCollisionTriangle& triangle);
// Fields "plane", "indices", "surface_type"; an absent block leaves the
// triangle as it was.
FiInputArchive& Read(FiInputArchive& archive, qsCollisionTriangle& triangle);
