#pragma once

// World lengths times this give track units, the unit of every lap distance,
// section start and length, and AI offset. Set once at start-up (1/120) and
// only read afterwards.
extern float TrackDistanceScale;

// The inverse, written as the constant the offset conversions use.
constexpr float kTrackUnitsToWorld = 120.0f;
