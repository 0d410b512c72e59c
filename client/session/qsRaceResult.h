#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// One player's race result as the client keeps it: filled from the player
// when a race starts, from its lap record when the results arrive, and read
// by the standings board.
struct qsRaceResult {
    bool has_result = false;
    u32 control_method = 0;  // 0: human
    u32 final_place = 0;     // 0: not placed
    float total_time = 0.0f; // seconds
    float best_lap = 0.0f;   // seconds
    u32 character = 0;       // 0-11
    FcString name;

    bool operator==(const qsRaceResult&) const = default;
};
