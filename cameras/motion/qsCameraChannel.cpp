/*
 * Moves one smoothed camera value a step toward its target and keeps the rate of that step.
 */
#include "cameras/motion/qsCameraChannel.h"

#include "core/maths/ScalarHelpers.h"

#include <cmath>

void qsCameraChannel::Update(float target, float dt, float elapsed, float position_tolerance, float rate_tolerance,
                             bool snap)
{
    // A step of almost no time yields rate 0 instead of a division by zero.
    const float inverseDt = std::fabs(dt) < 1e-6f ? 0.0f : 1.0f / dt;
    if (elapsed < start_delay) {
        return;
    }
    const u32 used = snap ? kSnap : mode;
    switch (used) {
    case kSnap:
        rate = (target - value) * inverseDt;
        value = target;
        break;
    case kConstant: {
        const float old = value;
        const float step = speed_limit * dt;
        if (target > value) {
            // With speed_limit 2 and dt 0.1, a value of 1.0 chasing 1.1 would reach 1.2, so it
            // stops at 1.1 with rate 1.
            value = value + step < target ? value + step : target;
        } else if (target < value) {
            value = value - step > target ? value - step : target;
        }
        rate = (value - old) * inverseDt;
        break;
    }
    case kApproach:
        ApproachTarget(rate, value, target, dt, acceleration, acceleration, 0.0f, speed_limit, position_tolerance,
                       rate_tolerance);
        break;
    default:
        break;
    }
}
