#pragma once

#include "core/string/FcString.h"

class qcCommonTrack;

// What a generated track tells the AI beyond its geometry: obstacle boxes
// on a few track segments (which the AI steers round), a stretch of free
// sections (where an AI pilot holds its own line), a stretch of mood
// sections (where it may decide on a burst of power) and, on the strip, its
// start marked as a place with nothing to avoid. Each is placed by
// lap distance on the track of that name; a track without marks of its own
// gets none. False (with error) when memory runs out or a mark lies off the
// track.
bool AddAITrackMarks(const char* trackName, qcCommonTrack& track, FcString& error);
