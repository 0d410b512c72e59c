#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"

class FiInputArchive;
class FiOutputArchive;

// One collision of a blade in its last step.
struct qsBladeCollisionState {
    // Type of a blade-blade collision; the blade-track collision gives 0 to 5.
    static constexpr u8 kBladeBladeType = 255;

    // Offset of the contact (the blade-track collision gives it in the
    // blade's own frame).
    FcVector delta;
    // Unit normal of the contact.
    FcVector normal;
    // The blade's linear velocity at the contact.
    FcVector velocity;
    u8 type = 0;

    bool operator==(const qsBladeCollisionState&) const = default;
};

// Block "qsBladeCollisionState": delta, normal, velocity, Nat8 type.
FiOutputArchive& WriteBladeCollisionState(FiOutputArchive& archive, const qsBladeCollisionState& collision);
// Leaves the collision as it was when the block is absent.
FiInputArchive& ReadBladeCollisionState(FiInputArchive& archive, qsBladeCollisionState& collision);
