#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"

class FiInputArchive;
class FiOutputArchive;

// One packed collision vertex. Y has the finer step because the track's
// height range is much smaller than its extent on the ground.
struct qsCollisionVertex {
    static constexpr float kHorizontalStep = 0.5f;
    static constexpr float kVerticalStep = 0.0625f;

    u16 colour = 0x7BEF;  // 5-6-5: a mid grey
    struct {
        s16 x;
        s16 y;
        s16 z;
    } position{};

    // (x * 0.5, y * 0.0625, z * 0.5) in world units.
    FcVector GetWorldPosition() const;
    // The 5-6-5 colour as three floats from 0 to 1.
    FcColour GetColour() const;

    bool operator==(const qsCollisionVertex& other) const
    {
        return colour == other.colour && position.x == other.position.x && position.y == other.position.y &&
               position.z == other.position.z;
    }
};

// Vertex arrays default-construct their new slots (the grey above), so that a
// vertex missing from a text file keeps the default rather than zeros.
template <>
inline constexpr bool FcIsPlainItem<qsCollisionVertex> = false;

// Value form: block "qsCollisionVertex", Int16 x, y, z, then Nat16 colour (the
// file order differs from the memory order).
FiOutputArchive& Write(FiOutputArchive& archive, const qsCollisionVertex& vertex);
// Fields "position.x", "position.y", "position.z", "colour"; an absent block
// leaves the vertex as it was.
FiInputArchive& Read(FiInputArchive& archive, qsCollisionVertex& vertex);
