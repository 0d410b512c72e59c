#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "sim/controls/qcYoke.h"

// One player's controls in a SendInputs call; the call carries an FcArray of
// these, one per local player. New slots of that array hold neutral controls.
struct qsPlayerInput {
    u8 player = 0;
    qcYoke yoke;

    bool operator==(const qsPlayerInput&) const = default;
};

// Nat8 player index, then the yoke's wire form (19 bytes on the wire); a
// read names them "player" and "yoke". The array around the entries is the
// FcArray block: Nat32 count ("item_count"), each entry after the field name
// "item".
FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInput& input);
FiInputArchive& Read(FiInputArchive& archive, qsPlayerInput& input);
