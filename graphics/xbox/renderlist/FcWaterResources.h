#pragma once

#include "core/CoreTypes.h"

// What the water pass draws with: the camera-following grid and the ripple
// animation of "graphics/bums.dat" (17 frames, each three levels of a
// 128 x 128 two-channel signed bump map, the rest of a frame ignored).
class FcWaterResources {
public:
    static constexpr const char* kRippleFileName = "graphics/bums.dat";
    static constexpr u32 kRippleFrames = 17;
    static constexpr u32 kRippleSize = 128;
    static constexpr u32 kRippleFrameBytes = 2 * (128 * 128 + 64 * 64 + 32 * 32); // 43008
    static constexpr u32 kGridRows = 21;
    static constexpr u32 kGridColumns = 15;
    static constexpr u32 kGridVertices = kGridRows * kGridColumns;        // 315
    static constexpr u32 kGridIndices = (kGridRows - 1) * 2 * (kGridColumns + 1); // 640

    // The distance of grid row i from the camera.
    static float GridRowDistance(u32 row);
    // (x, z) pairs and one strip over them.
    static void BuildGrid(float vertices[2 * kGridVertices], u16 indices[kGridIndices]);

    // Bytes from one frame's start to the next; 0 when the file cannot hold
    // 17 frames of the bump map.
    static u32 RippleFrameStride(u64 fileSize);
    // Where level 0, 1 or 2 of frame k starts in the file.
    static u64 RippleLevelOffset(u32 stride, u32 frame, u32 level);

    // The ripple animation frame for a device frame counter at a speed.
    static u32 RippleFrame(u32 counter, float speed);
};
