/*
 * Defines the world-to-track scale: 240 world units give about 2 track units.
 */
#include "sim/ai/TrackDistanceScale.h"

float TrackDistanceScale = 0.008333334f;
