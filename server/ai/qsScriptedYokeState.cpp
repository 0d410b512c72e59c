/*
 * Drives a yoke from a timed script instead of a person. PlayScriptedYoke first writes the
 * controls from the held-button bits, then adds dt and applies the rows now due, so a new row
 * shows one call later. The state carries the clock, the next row and the held bits between calls;
 * by the last row each pressed bit has been released, so a pass ends with none held.
 */
#include "server/ai/qsScriptedYokeState.h"

#include "core/random/FcRandom.h"
#include "sim/controls/qcYoke.h"

namespace {

constexpr float kLatestStart = 5.0f;

bool Held(u32 buttons, u32 bit)
{
    return (buttons & (1u << bit)) != 0;
}

}  // namespace

const qsScriptedYokeState::sStep qsScriptedYokeState::ScriptedYokeSteps[kStepCount] = {
    {1, 1, 0.0f},  {2, 1, 0.3f},  {2, 0, 0.6f},  {2, 1, 0.9f},  {0, 1, 1.0f},  {2, 0, 1.2f},
    {7, 1, 1.5f},  {7, 0, 1.8f},  {0, 0, 1.9f},  {1, 0, 2.0f},  {8, 1, 2.1f},  {8, 0, 2.4f},
    {1, 1, 3.0f},  {5, 1, 3.2f},  {5, 0, 3.5f},  {6, 1, 3.8f},  {6, 0, 4.1f},  {0, 1, 4.15f},
    {3, 1, 4.3f},  {3, 0, 4.9f},  {0, 0, 4.95f}, {1, 0, 5.0f},  {4, 1, 5.1f},  {4, 0, 5.5f},
};

// With a start time of 2.0 and step 0, the first call applies the ten rows up to 2.0 at once.
qsScriptedYokeState::qsScriptedYokeState() : elapsed(FcRandom::Global()->Float(0.0f, kLatestStart)) {}

void PlayScriptedYoke(qcYoke& yoke, qsScriptedYokeState& state, float dt)
{
    const u32 b = state.buttons;
    yoke.throttle.Update(Held(b, 1) ? 1.0f : 0.0f);
    yoke.brake.Update(Held(b, 2) ? 1.0f : 0.0f);
    yoke.pitch.Update(Held(b, 0) ? 1.0f : 0.0f);
    const bool leftward = Held(b, 5) || Held(b, 7);
    const bool rightward = Held(b, 6) || Held(b, 8);
    yoke.steer.Update(leftward ? -1.0f : (rightward ? 1.0f : 0.0f));

    u32 gesture = 0;
    if (Held(b, 7) || Held(b, 8)) {
        gesture = 1;
    } else if (Held(b, 5) || Held(b, 6)) {
        gesture = 2;
    }
    // Tested after steering, so bits 3 and 4 override its gesture, and bit 4 wins over bit 3.
    if (Held(b, 4)) {
        gesture = 6;
    } else if (Held(b, 3)) {
        gesture = 5;
    }
    yoke.gesture = gesture;

    state.elapsed += dt;
    if (state.step >= qsScriptedYokeState::kStepCount) {
        state.elapsed -= qsScriptedYokeState::kPassLength;
        state.step = 0;
    }
    while (state.step < qsScriptedYokeState::kStepCount &&
           state.elapsed >= qsScriptedYokeState::ScriptedYokeSteps[state.step].time) {
        const qsScriptedYokeState::sStep& row = qsScriptedYokeState::ScriptedYokeSteps[state.step];
        if (row.on != 0) {
            state.buttons |= 1u << row.bit;
        } else {
            state.buttons &= ~(1u << row.bit);
        }
        state.step += 1;
    }
}
