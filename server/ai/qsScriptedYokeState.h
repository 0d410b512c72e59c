#pragma once

#include "core/CoreTypes.h"

class qcYoke;

// The controls that blades on screen play during the pre-race intro, when
// nobody drives them: a fixed script of timed button presses and releases,
// 5.5 seconds long and repeated. Each blade proxy keeps one state, started
// at a random point of the script so that the blades do not move in step.
struct qsScriptedYokeState {
    // One row of the script: a button bit pressed (on 1) or released (on 0)
    // at a time from the start of the pass (seconds).
    struct sStep {
        u32 bit;
        u8 on;
        float time;
    };
    static constexpr u32 kStepCount = 24;
    static constexpr float kPassLength = 5.5f;
    // The rows, in order of time.
    static const sStep ScriptedYokeSteps[kStepCount];

    // Elapsed time drawn from the shared generator in [0, 5]; step 0; no
    // button held.
    qsScriptedYokeState();

    float elapsed = 0.0f;
    u32 step = 0;
    u32 buttons = 0;
};

// Fills the controls from the buttons held (throttle, brake, the pitch
// entry that follows steer, steer and the gesture number, each entry by its
// own rule), then moves the script on by dt: a finished pass starts again
// with the time left over, and every row whose time has come is applied.
// The controls show the buttons as they stood before this call's advance.
void PlayScriptedYoke(qcYoke& yoke, qsScriptedYokeState& state, float dt);
