/*
 * Clamps, rounds and takes the ceiling of single floats, and moves a position and its velocity one
 * time step towards a target. Nothing is kept between calls: ApproachTarget holds its whole state
 * in the caller's velocity and position, so the same pair is passed in again at each step.
 */
#include "core/maths/ScalarHelpers.h"

#include "core/maths/LookupTables.h"

#include <cmath>

float InverseLerpClamped(float x, float lo, float hi)
{
    // A reversed range works too: x 3 with lo 4 and hi 2 gives 0.5.
    const float r = (x - lo) / (hi - lo);
    if (r < 0.0f) {
        return 0.0f;
    }
    if (r > 1.0f) {
        return 1.0f;
    }
    return r;
}

float AbsFloat(float x)
{
    return x < 0.0f ? -x : x;
}

void ClampFloat(float& v, float lo, float hi)
{
    if (lo > v) {
        v = lo;
    } else if (v > hi) {
        v = hi;
    }
}

float CeilToFloat(float x)
{
    return float(std::ceil(double(x)));
}

s32 RoundHalfDown(float x)
{
    const float f = std::floor(x);
    const double rounded = x - f <= 0.5f ? f : std::ceil(x);
    // Converting an out-of-range float to an integer is undefined: saturate.
    if (!(rounded > -2147483648.0)) {
        // NaN also fails the comparison above and, not being below zero, gives 0.
        return rounded < 0.0 ? -2147483647 - 1 : 0;
    }
    if (rounded >= 2147483647.0) {
        return 2147483647;
    }
    return s32(rounded);
}

void ApproachTarget(float& velocity, float& position, float target, float dt, float acceleration,
                    float deceleration, float targetVelocity, float maxSpeed, float positionTolerance,
                    float velocityTolerance)
{
    const float v = velocity;
    const float distance = target - position;
    if (std::fabs(distance) < positionTolerance && std::fabs(v - targetVelocity) < velocityTolerance) {
        position = target;
        velocity = targetVelocity;
        return;
    }
    const bool backwards = distance < 0.0f;
    float a = acceleration;
    float b = -deceleration;
    // From here on a speeds up towards the target and b brakes, whichever way it lies.
    if (backwards) {
        a = -a;
        b = -b;
    }
    // The peak speed where accelerating from v meets braking down to the
    // target velocity at the target.
    const double q = (double(a) * targetVelocity * targetVelocity - double(b) * v * v -
                      2.0 * double(a) * b * distance) /
                     (double(a) - b);
    // Starting and ending at rest, with both rates 2 and a distance of 2, q is 16 / 4 = 4 and the
    // peak is 2. The root has no sign, so backward travel negates it.
    float peak = FastSqrt(float(q));
    if (backwards) {
        peak = -peak;
    }
    const float accelerated = v + a * dt;
    // A full step of acceleration is tried first; if it would overshoot the peak, the whole step
    // brakes instead.
    const bool passesPeak = backwards ? peak > accelerated : accelerated > peak;
    const float dv = (passesPeak ? b : a) * dt;
    float next = v + dv;
    // Only speed in the direction of travel is limited.
    if (backwards) {
        if (-maxSpeed > next) {
            next = -maxSpeed;
        }
    } else if (next > maxSpeed) {
        next = maxSpeed;
    }
    // The position step uses the unlimited change of velocity.
    position += (v + dv * 0.5f) * dt;
    velocity = next;
}
