#pragma once

#include "core/CoreTypes.h"

class FiInputArchive;
class FiOutputArchive;

// A player's lap record as the race server sends it with SetLapData.
struct sLapData {
    float last_lap_time = 0.0f;
    float best_lap_time = 0.0f;
    float total_race_time = 0.0f;
    // The race position, or the final place once the player has one.
    u8 overall_position = 0;
    s32 lap_count = 0;
    float server_time = 0.0f;
    // The hot-lap target lap time.
    float target_time = 0.0f;

    bool operator==(const sLapData&) const = default;
};

// Block "sLapData": Int32 lap_count, Nat8 overall_position, Float32
// last_lap_time, best_lap_time, total_race_time, server_time, target_time
// (25 bytes on the wire).
FiOutputArchive& Write(FiOutputArchive& archive, const sLapData& lap);
// The same by name; the record is left as it was when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, sLapData& lap);
