/*
 * Copies the running shot into the view's context and keeps a pointer to its state, which must
 * outlive that use.
 */
#include "cameras/items/qsCameraContext.h"

#include "cameras/shots/qsShotState.h"

void qsCameraContext::TakeShot(qsShotState& state)
{
    camera = state.camera;
    target = state.target;
    second_target = state.second_target;
    duration = state.duration;
    shot_state = &state;
    elapsed = state.elapsed;
}
