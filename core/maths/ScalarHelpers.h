#pragma once

#include "core/CoreTypes.h"

// Small numeric helpers of tuning and camera code.

// (x - lo) / (hi - lo) clamped to [0, 1]; hi must differ from lo.
float InverseLerpClamped(float x, float lo, float hi);
// -x when x < 0, else x (so -0 stays -0).
float AbsFloat(float x);
// v = lo when lo > v, otherwise v = hi when v > hi.
void ClampFloat(float& v, float lo, float hi);
// The ceiling of x, taken in double precision.
float CeilToFloat(float x);
// The nearest integer, ties downwards: 2.5 gives 2, -2.5 gives -3. Values
// beyond the range of s32 (and NaN) saturate instead of overflowing.
s32 RoundHalfDown(float x);

// Moves position towards target along a trapezoidal speed profile:
// accelerate, cruise at no more than maxSpeed, and brake to arrive with
// targetVelocity. Within both tolerances (strictly) it snaps to the target.
void ApproachTarget(float& velocity, float& position, float target, float dt, float acceleration,
                    float deceleration, float targetVelocity, float maxSpeed, float positionTolerance,
                    float velocityTolerance);
