// The scripted controls of the pre-race intro: the script's rows, what the
// held buttons drive, and how the script runs on and repeats.
#include "core/random/FcRandomGenerator.h"
#include "server/ai/qsScriptedYokeState.h"
#include "sim/controls/qcYoke.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A state at the start of the script with no button held.
qsScriptedYokeState FromTheStart()
{
    qsScriptedYokeState state;
    state.elapsed = 0.0f;
    state.step = 0;
    state.buttons = 0;
    return state;
}

}  // namespace

TEST(ScriptedYoke, TheScriptHoldsItsButtonsOverAPass)
{
    // Played from the start in steps of 10 ms, the buttons held between the
    // script's presses and releases, and nothing once the pass has ended.
    struct Held {
        float time;
        u32 buttons;
    };
    const Held held[] = {
        {0.15f, 1u << 1},
        {0.45f, (1u << 1) | (1u << 2)},
        {0.75f, 1u << 1},
        {0.95f, (1u << 1) | (1u << 2)},
        {1.10f, (1u << 0) | (1u << 1) | (1u << 2)},
        {1.35f, (1u << 0) | (1u << 1)},
        {1.65f, (1u << 0) | (1u << 1) | (1u << 7)},
        {1.85f, (1u << 0) | (1u << 1)},
        {1.95f, 1u << 1},
        {2.05f, 0},
        {2.25f, 1u << 8},
        {2.70f, 0},
        {3.10f, 1u << 1},
        {3.35f, (1u << 1) | (1u << 5)},
        {3.65f, 1u << 1},
        {3.95f, (1u << 1) | (1u << 6)},
        {4.12f, 1u << 1},
        {4.22f, (1u << 0) | (1u << 1)},
        {4.60f, (1u << 0) | (1u << 1) | (1u << 3)},
        {4.92f, (1u << 0) | (1u << 1)},
        {4.97f, 1u << 1},
        {5.05f, 0},
        {5.30f, 1u << 4},
        {5.48f, 1u << 4},
    };
    qsScriptedYokeState state = FromTheStart();
    qcYoke yoke;
    yoke.Reset();
    float time = 0.0f;
    for (const Held& h : held) {
        while (time + 0.005f < h.time) {
            PlayScriptedYoke(yoke, state, 0.01f);
            time += 0.01f;
        }
        EXPECT_EQ(state.buttons, h.buttons) << "at " << h.time << " s";
    }
    // Every press of the pass is released by its end.
    while (time < qsScriptedYokeState::kPassLength - 0.005f) {
        PlayScriptedYoke(yoke, state, 0.01f);
        time += 0.01f;
    }
    EXPECT_EQ(state.buttons, 0u);
}

TEST(ScriptedYoke, WhatTheHeldButtonsDrive)
{
    struct Case {
        u32 buttons;
        float throttle;
        float brake;
        float pitch;
        float steer;
        u32 gesture;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {1u << 1, 1.0f, 0.0f, 0.0f, 0.0f, 0},
        {1u << 2, 0.0f, 1.0f, 0.0f, 0.0f, 0},
        {1u << 0, 0.0f, 0.0f, 1.0f, 0.0f, 0},
        {1u << 5, 0.0f, 0.0f, 0.0f, -1.0f, 2},
        {1u << 7, 0.0f, 0.0f, 0.0f, -1.0f, 1},
        {1u << 6, 0.0f, 0.0f, 0.0f, 1.0f, 2},
        {1u << 8, 0.0f, 0.0f, 0.0f, 1.0f, 1},
        {(1u << 5) | (1u << 6), 0.0f, 0.0f, 0.0f, -1.0f, 2},  // left wins
        {(1u << 6) | (1u << 7), 0.0f, 0.0f, 0.0f, -1.0f, 1},
        {(1u << 3) | (1u << 7), 0.0f, 0.0f, 0.0f, -1.0f, 5},  // bit 3 overrides
        {(1u << 3) | (1u << 4), 0.0f, 0.0f, 0.0f, 0.0f, 6},   // bit 4 over bit 3
        {(1u << 1) | (1u << 2) | (1u << 0), 1.0f, 1.0f, 1.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        qsScriptedYokeState state = FromTheStart();
        state.buttons = c.buttons;
        state.step = 1;  // nothing due before 0.3 s
        qcYoke yoke;
        yoke.Reset();
        PlayScriptedYoke(yoke, state, 0.01f);
        EXPECT_EQ(yoke.throttle.value, c.throttle);
        EXPECT_EQ(yoke.brake.value, c.brake);
        EXPECT_EQ(yoke.pitch.value, c.pitch);
        EXPECT_EQ(yoke.steer.value, c.steer);
        EXPECT_EQ(yoke.gesture, c.gesture);
        // Each entry by its own rule: a change is marked, pressed from 0.6.
        EXPECT_EQ(yoke.throttle.changed, c.throttle != 0.0f ? 1 : 0);
        EXPECT_EQ(yoke.throttle.pressed, c.throttle != 0.0f ? 1 : 0);
    }
}

TEST(ScriptedYoke, TheScriptRunsOnAndRepeats)
{
    // From the start, one short call: every control 0, and row 0 applied.
    qsScriptedYokeState state = FromTheStart();
    qcYoke yoke;
    yoke.Reset();
    PlayScriptedYoke(yoke, state, 0.016f);
    EXPECT_EQ(yoke.throttle.value, 0.0f);
    EXPECT_EQ(yoke.brake.value, 0.0f);
    EXPECT_EQ(yoke.steer.value, 0.0f);
    EXPECT_EQ(yoke.gesture, 0u);
    EXPECT_EQ(state.buttons, 1u << 1);
    EXPECT_EQ(state.step, 1u);
    // The next call shows it.
    PlayScriptedYoke(yoke, state, 0.016f);
    EXPECT_EQ(yoke.throttle.value, 1.0f);

    // One call of 6 s applies every row and ends with nothing held; the
    // next takes 5.5 off once and applies the rows up to what is left.
    state = FromTheStart();
    PlayScriptedYoke(yoke, state, 6.0f);
    EXPECT_EQ(state.step, 24u);
    EXPECT_EQ(state.buttons, 0u);
    EXPECT_FLOAT_EQ(state.elapsed, 6.0f);
    PlayScriptedYoke(yoke, state, 0.5f);
    EXPECT_FLOAT_EQ(state.elapsed, 1.0f);
    EXPECT_EQ(state.step, 5u);  // rows at 0.0, 0.3, 0.6, 0.9 and 1.0
    EXPECT_EQ(state.buttons, (1u << 1) | (1u << 2) | (1u << 0));
}

TEST(ScriptedYoke, BladesStartAtRandomPointsOfTheScript)
{
    FcRandomGenerator::Shared().Reset(11);
    float earliest = 10.0f;
    float latest = -1.0f;
    for (int i = 0; i < 50; ++i) {
        const qsScriptedYokeState state;
        EXPECT_EQ(state.step, 0u);
        EXPECT_EQ(state.buttons, 0u);
        earliest = std::fmin(earliest, state.elapsed);
        latest = std::fmax(latest, state.elapsed);
    }
    EXPECT_GE(earliest, 0.0f);
    EXPECT_LE(latest, 5.0f);
    EXPECT_LT(earliest, latest);
}
