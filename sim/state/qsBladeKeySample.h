#pragma once

#include "sim/state/qsBladeCollisionBlock.h"
#include "sim/state/qsBladeState.h"

// A blade state that stands alone in 52 bytes: position and velocity exact,
// the orientation as four i16, the rest in two bit fields, the collision
// block and the event age byte. The race protocol sends eight per tick; a
// replay group starts with one per blade.
//   d1: bit 0 steer below 0, 1-7 |steer| x 127, 8-11 ai_target_player,
//       12-14 gesture, 15-16 power move, 17-18 power_uses,
//       19-23 power_level x 31, 24-31 the low byte of flags.
//   d2: 0-4 throttle x 31, 5-9 brakes x 31, 10-15 rpm x 63, 16 high_gear,
//       17 change_gear, 18-21 damage x 15, 22-25 skid x 15,
//       26-28 slipstream_edge x 7, 29-31 slipstream x 7.
struct qsBladeKeySample {
    FcVector position;
    FcVector velocity;
    s16 ow = 0;
    s16 ox = 0;
    s16 oy = 0;
    s16 oz = 0;
    u32 d1 = 0;
    u32 d2 = 0;
    qsBladeCollisionBlock collision;
    // The user's own byte (the replay keeps the lap position in it): never
    // written or read by the encoder and decoder.
    u8 lapposition = 0;
    // The event age byte.
    u8 accurate_event_timestamp = 0;

    bool operator==(const qsBladeKeySample&) const = default;
};
static_assert(sizeof(qsBladeKeySample) == 52, "a key sample is 52 bytes");

// Encodes a state for the race protocol, which passes the power move it has
// latched for the blade rather than the state's. Values beyond a field are
// held at the field's end (a throttle above 1 encodes as 1), NaN encodes as 0.
void QuantiseBladeState(qsBladeKeySample& out, const qsBladeState& state, float sampleTime, u32 powerMove);
// The same with the state's own power move, for replays.
void QuantiseBladeStateForReplay(qsBladeKeySample& out, const qsBladeState& state, float sampleTime);
// Decodes a key sample into a complete state. Only the low 8 bits of flags
// travel; a non-finite position or velocity component from foreign data
// becomes 0.
void ExpandKeySample(qsBladeState& out, const qsBladeKeySample& sample, float sampleTime);

// No block of its own: position and velocity as FcVector blocks, Int16 ow to
// oz, Nat32 d1 and d2, the collision block, Nat8 lapposition and the event age
// byte: 43 bytes in a binary archive, 52 with a collision.
FiOutputArchive& WriteKeySample(FiOutputArchive& archive, const qsBladeKeySample& sample);
FiInputArchive& ReadKeySample(FiInputArchive& archive, qsBladeKeySample& sample);
