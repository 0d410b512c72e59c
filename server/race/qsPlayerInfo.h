#pragma once

#include "core/string/FcString.h"

class FiInputArchive;
class FiOutputArchive;

// The player record that the race server, the clients and the connections
// share; a plain value, copied member by member (the name's representation
// is shared).
struct qsPlayerInfo {
    // Pilots, by character index.
    static constexpr u32 kCharacterCount = 12;

    FcString name;
    // The pilot, 0 to 11.
    u32 character = 0;
    // The player's online service id.
    u8 online_id[8] = {};
    // Voice communicator flags.
    u8 communicator1 = 0;
    u8 communicator2 = 0;
    // 0 asks the server for an AI player.
    u8 human = 1;
    u8 auto_gears = 1;

    bool operator==(const qsPlayerInfo&) const = default;
};

// Values only: String name, Nat16 the low 16 bits of character, the 8
// online-id bytes, Nat8 communicator bits (bit 0 the first flag, bit 1 the
// second; a flag that is not 0 counts as set), Bool human, Bool auto_gears.
FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInfo& info);
// Reads the same under the names "name", "character", "online-id",
// "communicator", "human", "auto_gears"; the flags come back as 0 or 1. A
// character that names no pilot fails the archive and leaves the record as
// it was, as does a read cut short.
FiInputArchive& Read(FiInputArchive& archive, qsPlayerInfo& info);
