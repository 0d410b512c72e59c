/*
 * Holds the table of gesture weights and times and starts a gesture on a controller when it
 * outweighs the current one.
 */
#include "server/ai/qsAIGestureState.h"

#include "core/random/FcRandom.h"
#include "sim/blade/qiBladeController.h"

namespace {

const qsAIGestureState::sGesture kGestures[qsAIGestureState::kGestureCount] = {
    {0, 0.0f, 0.0f},  // none
    {1, 5.0f, 0.3f},  // glances
    {1, 5.0f, 0.3f},
    {3, 3.0f, 0.2f},  // the two taunts of an attack
    {3, 3.0f, 0.2f},
    {2, 4.0f, 0.2f},  // won, lost
    {2, 4.0f, 0.2f},
};

}  // namespace

const qsAIGestureState::sGesture& qsAIGestureState::Get(u32 gesture)
{
    return kGestures[gesture < kGestureCount ? gesture : 0];
}

void qsAIGestureState::Request(u32 gesture, qiBladeController& state)
{
    const sGesture& wanted = Get(gesture);
    // Equal weights are refused too, so gesture 4 cannot cut short gesture 3.
    if (gesture >= kGestureCount || wanted.priority <= Get(state.gesture_request).priority) {
        return;
    }
    const float r = FcRandom::Global()->Float(-1.0f, 1.0f);
    state.gesture_request = gesture;
    // For gesture 3 with r = -0.5 this gives 3 x (1 - 0.1) = 2.7 seconds.
    state.gesture_request_timer = wanted.duration * (1.0f + r * wanted.spread);
}
