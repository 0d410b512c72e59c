#pragma once

#include "core/CoreTypes.h"

class qiBladeController;

// The gestures a driver asks its blade to make (they travel with the
// blade's controls to the presentation): 1 and 2 the glances, 3 to 6 the
// gesture buttons. A driver keeps the last tactic it saw here; the gesture
// under way and its time left are the controller's gesture_request and
// gesture_request_timer, which the blade reads (and, for a human pilot,
// counts down).
struct qsAIGestureState {
    // What each gesture number weighs against the one under way, how long it
    // lasts (seconds) and how much that time varies either way (a share).
    struct sGesture {
        u32 priority;
        float duration;
        float spread;
    };
    static constexpr u32 kGestureCount = 7;

    // The table entry of a gesture number; a number outside it reads as
    // gesture 0 (no weight, no time).
    static const sGesture& Get(u32 gesture);

    // Starts gesture g on the controller when it weighs strictly more than
    // the one under way: its time left is the duration x (1 + r x spread),
    // r drawn from the shared generator in [-1, 1]. Otherwise nothing
    // changes (and nothing is drawn).
    static void Request(u32 gesture, qiBladeController& state);

    s32 last_tactic = 0;
};
