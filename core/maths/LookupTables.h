#pragma once

#include "core/CoreTypes.h"

// Tables that stand in for the platform's sine and square root in per-frame
// code. The fast sine table and the square-root table are complete before
// the program's main function runs.

// sin θ_i for 2048 angles θ_0 = 0, θ_(i+1) = θ_i + 0.0030694604 (added in
// single precision): one period in 2047 steps.
extern const float (&FastSineTable)[2048];
// 2048 / 2π, as a float.
extern const float FastSineIndexScale;

// The 256-entry sine table, entry i = sin(2π·i/256); built on first use.
const float* GetSineTable();

// Builds the square-root table of FastSqrt; only the first call does work.
void BuildSqrtTable();
// An approximate square root: a table estimate and one refinement step,
// within a relative 0.00001 for positive x. 0 for either zero; a negative x
// gives about twice the root of |x| (callers pass non-negative values).
float FastSqrt(float x);

// A wave between 0 and 1 at the given frequency, plus a pseudo-random jitter
// in (-amplitude, amplitude] that changes with every bit of time.
float NoiseValue(float time, float frequency, float amplitude);
