#pragma once

#include "sim/state/qsBladeCollisionState.h"

// The collision a blade had in its last step: room for exactly one, so a
// blade state reports at most one collision.
struct qsBladeCollisionStateContainer {
    static constexpr u8 kCapacity = 1;

    // 0 or 1.
    u8 count = 0;
    qsBladeCollisionState collisions[kCapacity];

    // Records the collision when the container is empty; a second collision
    // in the same step is dropped and the first one stays.
    void Add(const qsBladeCollisionState& collision);
    // Forgets the recorded collision.
    void Clear() { count = 0; }

    bool operator==(const qsBladeCollisionStateContainer&) const = default;
};

// Block "qsBladeCollisionStateContainer": Nat8 count, then count entries.
FiOutputArchive& WriteBladeCollisionStateContainer(FiOutputArchive& archive,
                                                   const qsBladeCollisionStateContainer& container);
// Leaves the container as it was when the block is absent. A count beyond the
// container's room cannot come from the writer: the archive is failed and the
// container keeps its previous contents.
FiInputArchive& ReadBladeCollisionStateContainer(FiInputArchive& archive, qsBladeCollisionStateContainer& container);
