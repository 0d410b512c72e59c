#pragma once

#include "core/maths/FcVector.h"

// How one point of a generated camera (the camera point or the look point)
// is found from a target's frame or from the track. Eleven words, stored in
// parameter blocks.
struct qsCameraPointSpec {
    enum Mode : u32 {
        kBlend = 0,             // a to b in the frame's axes
        kTurn = 1,              // a turned toward b in the frame's axes
        kAlongTrack = 3,        // along the track from the target's lap distance
        kAlongTrackOwnPlace = 4,// the same, plus the target's own place across and up
        kFromTrackStart = 5,    // along the track from lap distance 0
    };
    // The across or up fraction that asks for a random one when the shot
    // begins (modes 3 and 5).
    static constexpr float kRandomFraction = -1.0f;

    u32 mode = kBlend;
    FcVector a;
    FcVector b;
    // Along the track, in 1/120 of a lap-distance unit (world units).
    float start_offset = 0.0f;
    float end_offset = 0.0f;
    float across = 0.0f;
    float up = 0.0f;
};
