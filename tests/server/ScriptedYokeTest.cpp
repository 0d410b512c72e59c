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

TEST(ScriptedYoke, TheScriptsRows)
{
    struct Row {
        u32 bit;
        u8 on;
        float time;
    };
    const Row rows[qsScriptedYokeState::kStepCount] = {
        {1, 1, 0.0f},  {2, 1, 0.3f},  {2, 0, 0.6f},  {2, 1, 0.9f},  {0, 1, 1.0f},  {2, 0, 1.2f},
        {7, 1, 1.5f},  {7, 0, 1.8f},  {0, 0, 1.9f},  {1, 0, 2.0f},  {8, 1, 2.1f},  {8, 0, 2.4f},
        {1, 1, 3.0f},  {5, 1, 3.2f},  {5, 0, 3.5f},  {6, 1, 3.8f},  {6, 0, 4.1f},  {0, 1, 4.15f},
        {3, 1, 4.3f},  {3, 0, 4.9f},  {0, 0, 4.95f}, {1, 0, 5.0f},  {4, 1, 5.1f},  {4, 0, 5.5f},
    };
    for (u32 i = 0; i < qsScriptedYokeState::kStepCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(qsScriptedYokeState::kSteps[i].bit, rows[i].bit);
        EXPECT_EQ(qsScriptedYokeState::kSteps[i].on, rows[i].on);
        EXPECT_EQ(qsScriptedYokeState::kSteps[i].time, rows[i].time);
    }
    EXPECT_EQ(qsScriptedYokeState::kPassLength, qsScriptedYokeState::kSteps[23].time);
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
