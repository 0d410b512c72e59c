#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/string/FcUnicodeString.h"
#include "widgets/qsTrackRecordBook.h"

// One player's options, as the profile saves them.
struct qsPlayerSettings {
    bool vibration = false;
    bool camera_shake = false;
    bool widescreen = false;
    u32 controller_config = 0;
    float audio_levels_effects = 0.0f;
    float audio_levels_music = 0.0f;
    float audio_levels_speech = 0.0f;
    u32 default_camera = 0;
    u32 hud_detail = 0;
};

// The live record of the loaded profile: the four players' settings, the
// championship's attempts, medals and running cup, every track's record
// tables and what the screens share. Its record tables are the book that
// the record widgets read.
struct qsProgressDatabase {
    static constexpr u32 kPlayers = 4;
    static constexpr u32 kEvents = 128;
    static constexpr u32 kRaces = 8;
    static constexpr u32 kCharacters = 12;
    static constexpr u32 kTracks = qsTrackRecordBook::kTrackCount;
    static constexpr u32 kKinds = qsTrackRecordBook::kPageCount;
    static constexpr u32 kRows = qsTrackRecordBook::kRowCount;
    // The record holder of the player's own entries; also "no character".
    static constexpr u32 kPlayer = 12;
    static constexpr u32 kLapTimeRoom = 30;

    u32 player_index = 0;
    qsPlayerSettings player_settings[kPlayers];
    bool event_attempted[kEvents] = {};
    bool cup_in_progress = false;
    u32 current_cup = 0;
    u32 cup_track = 0;
    u32 cup_medals[kEvents][kRaces] = {};
    qsTrackRecordBook records;
    u8 competitors[kEvents][kCharacters] = {};
    u32 current_player = 0;
    bool event_in_progress = false;
    bool no_profile = false;
    bool announcing_results = false;
    FcUnicodeString profile_name;
    FcArray<float> lap_times;

    qsRecordEntry& Record(u32 track, u32 kind, u32 row) { return records.entries[track][kind][row]; }
    const qsRecordEntry& Record(u32 track, u32 kind, u32 row) const { return records.entries[track][kind][row]; }
    // The profile's name, also the name the record tables show for the
    // player's own entries.
    void SetProfileName(const FcUnicodeString& name);
};
