#pragma once

#include "core/CoreTypes.h"

class qiCameraItem;
class qiProxy;
class qcBladeProxy;
class qsShotState;

// What a view hands to its camera every frame: the running shot (camera,
// targets, duration, the shot state playing it), how long the shot has run,
// the shape of the view and the frame time, and the director's focus and
// leader blades. Cameras only read it.
//
// camera, target, second_target and duration come first and in this order,
// the order a shot state keeps them in too.
struct qsCameraContext {
    // Before any shot: a duration that ends at once rather than never.
    static constexpr float kNoShotDuration = 1e-4f;

    qiCameraItem* camera = nullptr;
    qiProxy* target = nullptr;
    qiProxy* second_target = nullptr;
    float duration = kNoShotDuration;
    qcBladeProxy* target_blade = nullptr;
    qcBladeProxy* second_target_blade = nullptr;
    qsShotState* shot_state = nullptr;
    float elapsed = 0.0f;
    // 0 full screen, 1 half screen, 2 quarter screen.
    u32 view_shape = 0;
    float dt = 0.0f;
    qcBladeProxy* focus = nullptr;
    qcBladeProxy* leader = nullptr;

    // Takes the shot the state plays: its camera, targets, duration, the
    // state itself and how long it has run.
    void TakeShot(qsShotState& state);
};
