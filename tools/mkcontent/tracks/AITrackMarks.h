#pragma once

#include "core/string/FcString.h"

class qcCommonTrack;

// What a generated track tells the AI beyond its geometry: obstacle boxes
// on a few track segments (which the AI steers round), stretches of free
// sections (where an AI pilot holds its own line), stretches of mood
// sections (where it may decide on a burst of power) and, on the strip, its
// start marked as a place with nothing to avoid. Lengths are world units
// along the lap from the track's lap distance 0.
struct AITrackMarkSet {
    struct Stretch {
        float from;
        float to;
    };
    // An obstacle box: where it starts along the lap and how long it is, and
    // its lateral range from the centre of the floor (positive to the
    // right); it reaches a blade's height above and below the base line.
    struct Box {
        float along;
        float length;
        float left;
        float right;
    };
    static constexpr unsigned kMostStretches = 3;
    static constexpr unsigned kMostBoxes = 8;

    const char* track;
    // Empty stretches (from = to) and boxes of no length are no marks.
    Stretch free[kMostStretches];
    Stretch mood[kMostStretches];
    Stretch nothingToAvoid;
    Box boxes[kMostBoxes];
};

// Places the marks of the track of that name; a track without marks of its
// own gets none. False (with error) when memory runs out or a mark lies off
// the track.
bool AddAITrackMarks(const char* trackName, qcCommonTrack& track, FcString& error);
