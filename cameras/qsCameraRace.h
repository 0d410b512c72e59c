#pragma once

#include "core/CoreTypes.h"

class qcClientTrack;
class qcYoke;
class qiReplayFrameSource;

// What the director reads of the race session each frame, in one record so
// that its mode handlers work on it alone: whether a session drives the
// track, its player count, the player the replay controls follow, whether it
// was paused in this frame or the one before, its four local controller
// slots, which players have finished the race (by player index) and, while
// a recording plays, the recording the event-driven cameras read ahead in. The session pushes it into the client track it drives (the track's
// camera_race) whenever the cameras may read it next; a track that no
// session drives keeps the empty record.
struct qsCameraRace {
    static constexpr u32 kLocalSlots = 4;
    static constexpr u32 kPlayerSlots = 8;
    struct Slot {
        bool has_controller = false;
        // The slot's control record, kept by the session and updated in
        // place each frame.
        const qcYoke* yoke = nullptr;
    };

    bool has_client = false;
    u32 player_count = 0;
    // The player the replay controls follow.
    u32 followed_player = 0;
    bool paused = false;
    bool was_paused = false;
    Slot slots[kLocalSlots];
    bool finished[kPlayerSlots] = {};
    // Owned by the session; null unless a recording plays.
    qiReplayFrameSource* replay_source = nullptr;

    // The record pushed into track, or a race without a session for null.
    static qsCameraRace FromTrack(const qcClientTrack* track);
};
