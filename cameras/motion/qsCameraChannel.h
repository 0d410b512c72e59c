#pragma once

#include "core/CoreTypes.h"

// One smoothed camera value (an angle, a field of view or a distance) that
// follows a target each update in one of four ways.
struct qsCameraChannel {
    enum Mode : u32 {
        kOff = 0,       // never updated
        kSnap = 1,      // lands on the target at once
        kConstant = 2,  // moves toward it at speed_limit per second
        kApproach = 3,  // accelerates and brakes so as to stop on it
    };

    u32 mode = kOff;
    float value = 0.0f;
    // Per second: the last step's change (snap, constant), or the rate the
    // approach keeps.
    float rate = 0.0f;
    float speed_limit = 0.0f;
    float acceleration = 0.0f;
    // Seconds of shot time before the channel moves at all.
    float start_delay = 0.0f;

    // One step toward target. position_tolerance and rate_tolerance end an
    // approach on the target; snap forces mode kSnap for this step. Nothing
    // moves while elapsed is below the start delay, nor in mode kOff.
    void Update(float target, float dt, float elapsed, float position_tolerance, float rate_tolerance, bool snap);
};
