#pragma once

#include "core/containers/FcFlags.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"
#include "sim/state/qsBladeCollisionStateContainer.h"

// One blade's race state at one instant: what a client or a replay needs to
// show the blade. A plain value, copied member by member. The ranges are
// those the compact samples carry.
struct qsBladeState {
    // Power moves.
    static constexpr u32 kPowerNone = 0;
    static constexpr u32 kPowerBoost = 1;
    static constexpr u32 kPowerRam = 2;
    static constexpr u32 kPowerRepair = 3;

    // Bits of flags (the blade's state flags).
    static constexpr u32 kFlagHeldOnGrid = 0x01;
    static constexpr u32 kFlagDestroyed = 0x08;
    static constexpr u32 kFlagExploding = 0x10;
    static constexpr u32 kFlagEliminated = 0x20;

    FcVector position;
    FcQuaternion orientation;
    FcVector velocity;
    float throttle = 0.0f;        // 0 to 1
    float brakes = 0.0f;          // 0 to 1
    float steer = 0.0f;           // -1 to 1
    float rpm = 0.0f;             // 0 to 1
    bool high_gear = false;
    bool change_gear = false;
    float skid = 0.0f;            // 0 to 1
    float slipstream_edge = 0.0f; // 0 to 1
    float slipstream = 0.0f;      // 0 to 1
    float damage = 0.0f;          // 0 to 1
    u32 power_move = kPowerNone;
    float power_level = 0.0f;     // 0 to 1
    u32 power_uses = 0;           // 0 to 3
    u32 gesture = 0;              // 0 to 7
    u8 ai_target_player = 0;      // 0 to 15
    qsBladeCollisionStateContainer collisions;
    FcFlags flags;
    // Server time of the most important event since the previous state; 0
    // when there was none.
    float accurate_event_timestamp = 0.0f;

    bool operator==(const qsBladeState&) const = default;
};

// Block "qsBladeState" with every member in declaration order: 100 bytes in a
// binary archive, 37 more with a collision.
FiOutputArchive& WriteBladeState(FiOutputArchive& archive, const qsBladeState& state);
// Leaves the state as it was when the block is absent; a refused "FcFlags"
// block keeps the flags and the rest is read.
FiInputArchive& ReadBladeState(FiInputArchive& archive, qsBladeState& state);
