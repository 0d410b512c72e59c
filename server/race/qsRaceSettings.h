#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"
#include "server/race/qsPlayerInfo.h"

// The settings of one event. The race server, the client and the GUI each
// hold one; the server takes the host client's whole record when an event is
// asked for, and remote consoles learn only the track name and the lap count.
struct qsRaceSettings {
    // The multiplayer modes of the GUI's race set-up.
    static constexpr u32 kModeHotLap = 2;
    static constexpr u32 kModeChallenge = 4;
    static constexpr u32 kModeElimination = 5;

    // The track's folder under "tracks/".
    FcString name;
    // The number of blades the race should have.
    u32 wanted_players = 0;
    // Fill up to wanted_players with AI players.
    u8 fill_with_ai = 1;
    // The AI skill 0..1 stored as skill + 0.5.
    float ai_skill = 1.0f;
    // Per-character skill factors, by character index.
    float character_factors[kCharacterCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // Seconds; a track load turns 0 into 240.
    u32 race_length = 0;
    // Laps; a track load turns 0 into a count derived from the race length.
    u32 lap_count = 0;
    // No placings, flying start.
    u8 time_trial = 0;
    // The race runs over the online service.
    u8 online = 0;
    u8 challenge = 0;
    u8 elimination = 0;
    // Flying start, medal target times.
    u8 hot_lap = 0;
    u8 multiplayer = 0;
    // A championship event (the hot-lap, hardcore and elimination flags say
    // which kind).
    u8 championship = 0;

    // The four last flags by multiplayer mode: 0, 1 and 3 multiplayer only;
    // 2 with hot lap; 4 with challenge; 5 with elimination; above 5 none.
    void SetMultiplayerMode(u32 mode);
    // Time trial or hot lap: the countdown is skipped and the blades start
    // flying.
    bool IsLaunchMode() const { return time_trial != 0 || hot_lap != 0; }

    bool operator==(const qsRaceSettings&) const = default;
};
