#pragma once

#include "core/CoreTypes.h"

// A session that a search found, as FiNetworkDeviceClient::GetSession gives
// it (532 bytes): the name and what its host advertises.
struct FsFoundSession {
    static constexpr u32 kNameUnits = 256;

    // UTF-16, zero-terminated.
    u16 name[kNameUnits] = {};
    // Milliseconds from the latest probe to the handling of the reply.
    u32 round_trip_ms = 0;
    u32 max_clients = 0;
    u32 player_count = 0;
    u32 track_index = 0;
    // 1, 2 or 3.
    u32 skill_bracket = 0;

    bool operator==(const FsFoundSession&) const = default;
};
static_assert(sizeof(FsFoundSession) == 532, "a found-session record is 532 bytes");
