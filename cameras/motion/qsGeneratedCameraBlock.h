#pragma once

#include "cameras/motion/qsCameraPointSpec.h"

// A generated shot's 28 parameter words: how its camera and look points are
// placed, which up direction sets the roll, which shake plays, and how much
// of the scene stays in view. Copied whole.
struct qsGeneratedCameraBlock {
    static constexpr u32 kWordCount = 28;
    static constexpr u32 kBuiltInCount = 18;

    // Camera spaces (word 23).
    enum Space : u32 { kNoRoll = 0, kBladeSpace = 1, kTrackSpace = 2, kReferenceUp = 3 };
    // Shot kinds (word 24): which shake is computed.
    enum Kind : u32 { kNoShake = 0, kTrackShake = 1, kBladeShake = 2, kCameraShake = 3 };

    u32 motion_type = 0;          // 1 to 6
    qsCameraPointSpec camera;     // words 1-11
    qsCameraPointSpec look;       // words 12-22
    u32 camera_space = kNoRoll;   // word 23
    u32 shot_kind = kNoShake;     // word 24
    u8 fixed_position = 0;        // word 25 (a byte in a word)
    float framing_size = 0.0f;    // word 26
    float second_framing_size = 0.0f; // word 27

    // The block of a state that was reset: zero but a framing size of 0.25.
    static qsGeneratedCameraBlock Empty();
    // The built-in blocks G0 to G17 the director's shots are made from;
    // index must be below kBuiltInCount.
    static const qsGeneratedCameraBlock& BuiltIn(u32 index);
};
