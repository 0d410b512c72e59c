#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

// One record: who set it (0-11 a pilot, 12 the profile's own player) and
// the lap time or top speed.
struct qsRecordEntry {
    u32 character = 0;
    float value = 0.0f;
};

// The record tables the local record table reads: for every track number
// and both pages (lap times, top speeds) ten entries, best first; the
// profile's player name and the pilots' name keys. The progress database
// fills it; until one is installed the table shows no rows.
struct qsTrackRecordBook {
    static constexpr u32 kTrackCount = 27;
    static constexpr u32 kPageCount = 2;
    static constexpr u32 kRowCount = 10;
    static constexpr u32 kPilotCount = 12;
    static constexpr u32 kOwnPlayer = 12;

    qsRecordEntry entries[kTrackCount][kPageCount][kRowCount];
    FcUnicodeString player_name;
    FcString pilot_keys[kPilotCount];
};

// A record page: the key of its title and how its values are shown (0 lap
// time, 1 number).
struct qsRecordStat {
    const char* text_key;
    u32 kind;
};
extern const qsRecordStat LocalRecordStats[qsTrackRecordBook::kPageCount];

// The installed book, or null; the caller keeps ownership.
qsTrackRecordBook* GetTrackRecordBook();
void SetTrackRecordBook(qsTrackRecordBook* book);
