#pragma once

#include "client/input/qcYoke.h"
#include "core/containers/FcArray.h"

// One player's controls in one send of the inputs: the player's index and
// its control record (a reset yoke at construction).
struct qsPlayerInput {
    // A send holds at most one entry per player place.
    static constexpr u32 kMaxEntries = 8;

    u8 player = 0;
    qcYoke yoke;

    bool operator==(const qsPlayerInput&) const = default;
};

// Nat8 player, then the yoke's wire form (19 bytes in a network message).
FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInput& input);
// The player under "item", then the yoke.
FiInputArchive& Read(FiInputArchive& archive, qsPlayerInput& input);

// One send: block "FcArray", Nat32 count (read under "item_count"), the
// entries, 4 + 19 x count bytes on the wire.
FiOutputArchive& WritePlayerInputs(FiOutputArchive& archive, const FcArray<qsPlayerInput>& inputs);
// Reads a send into inputs: every entry starts from a reset yoke. More than
// eight entries, more than the data holds, or an entry for a player index of
// 8 or more fail the archive; inputs is then empty.
FiInputArchive& ReadPlayerInputs(FiInputArchive& archive, FcArray<qsPlayerInput>& inputs);
