#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

class FiInputArchive;
class FiOutputArchive;

// The player record that consoles and the race server exchange: who the
// player is, which pilot it flies and how. A plain value, copied whole (the
// name's representation is shared).
struct qsPlayerInfo {
    static constexpr u32 kOnlineIdBytes = 8;

    FcString name;
    // Pilot index, 0 to 11 (the character table).
    u32 character = 0;
    u8 online_id[kOnlineIdBytes] = {};
    u8 communicator1 = 0;
    u8 communicator2 = 0;
    // 0 asks the race server for an AI player of this record's character.
    u8 human = 1;
    u8 auto_gears = 1;

    bool operator==(const qsPlayerInfo&) const = default;
};

// Values only, no block: String name, Nat16 character (its low 16 bits),
// the 8 online-id bytes, Nat8 communicator bits (bit 0 the first flag, bit
// 1 the second), Bool human, Bool auto_gears.
FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInfo& info);
// The same, each value after its field name ("name", "character",
// "online-id", "communicator", "human", "auto_gears"); the character widens
// without sign, and any non-zero flag byte or bit counts as set.
FiInputArchive& Read(FiInputArchive& archive, qsPlayerInfo& info);

// The character table: twelve pilots, by character index.
inline constexpr u32 kCharacterCount = 12;
inline bool IsCharacterIndex(u32 character)
{
    return character < kCharacterCount;
}
// The pilot's name, from which text keys are built ("zizor" ...); "" for an
// index outside the table.
const char* GetPilotName(u32 character);
