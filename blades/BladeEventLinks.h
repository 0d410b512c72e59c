#pragma once

#include "core/CoreTypes.h"

// Where the blade proxy's events reach the client session: radio chatter
// requests, eliminations, damage explosions and whether the race eliminates destroyed blades.
// The session installs them; tests watch them. Unset hooks do nothing.
struct sProxyEventLinks {
    void (*request_chatter)(u32 event, u32 player) = nullptr;
    void (*player_eliminated)(u32 player) = nullptr;
    // A damage explosion bursts on the player's blade at that damage.
    void (*damage_explosion)(u32 player, float damage) = nullptr;
    // The race's mode eliminates destroyed blades (or the track is a strip).
    bool eliminating_race = false;
};
sProxyEventLinks& ProxyEventLinks();
