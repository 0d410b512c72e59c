#pragma once

#include "core/CoreTypes.h"

class qcClientTrack;
class qcYoke;

// What the director reads of the race client each frame, gathered in one
// place (CameraLinks.cpp) so that its mode handlers work on it alone: whether
// there is a client, its player count, whether it was paused in this frame
// or the one before, and its four local controller slots.
struct qsCameraRace {
    static constexpr u32 kLocalSlots = 4;
    struct Slot {
        bool has_controller = false;
        const qcYoke* yoke = nullptr;
    };

    bool has_client = false;
    u32 player_count = 0;
    // The player the replay controls follow.
    u32 followed_player = 0;
    bool paused = false;
    bool was_paused = false;
    Slot slots[kLocalSlots];

    // The client of track, or a race without a client for null.
    static qsCameraRace FromTrack(qcClientTrack* track);
};
