#pragma once

// Small fixtures for the race-state tests: a blade state with every member set
// to a distinct value, and a binary serialisation of any record.
#include "core/archive/FcMemoryOutputArchive.h"
#include "sim/state/qsBladeState.h"

#include <vector>

inline qsBladeCollisionState SampleCollision()
{
    qsBladeCollisionState collision;
    collision.delta = {120.0f, -35.0f, 7.5f};
    collision.normal = {0.0f, 0.6f, -0.8f};
    collision.velocity = {310.0f, -42.0f, 1000.0f};
    collision.type = 3;
    return collision;
}

// Every member off its default; values chosen inside their sample ranges.
inline qsBladeState SampleBladeState(bool withCollision)
{
    qsBladeState state;
    state.position = {1520.25f, -87.5f, 30211.0f};
    state.orientation = {0.5f, -0.5f, 0.5f, 0.5f};
    state.velocity = {-120.5f, 3.25f, 410.0f};
    state.throttle = 0.8f;
    state.brakes = 0.25f;
    state.steer = -0.4f;
    state.rpm = 0.66f;
    state.high_gear = true;
    state.change_gear = true;
    state.skid = 0.3f;
    state.slipstream_edge = 0.5f;
    state.slipstream = 0.9f;
    state.damage = 0.45f;
    state.power_move = qsBladeState::kPowerRam;
    state.power_level = 0.7f;
    state.power_uses = 2;
    state.gesture = 5;
    state.ai_target_player = 11;
    if (withCollision) {
        state.collisions.Add(SampleCollision());
    }
    state.flags.bits = qsBladeState::kFlagDestroyed | qsBladeState::kFlagExploding | 0x100;
    state.accurate_event_timestamp = 61.75f;
    return state;
}

// The bytes a serialiser writes into a binary archive.
template <typename T, typename Writer>
std::vector<u8> BinaryForm(const T& value, Writer write)
{
    FcMemoryOutputArchive out;
    write(out, value);
    return std::vector<u8>(out.Data(), out.Data() + out.Size());
}
