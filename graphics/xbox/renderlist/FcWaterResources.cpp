/*
 * Computes the water grid's vertices and strip, the layout of the ripple file and the animation
 * frame, sharing no state; the stride comes first, since the level offsets are built on a nonzero
 * one.
 */
#include "graphics/xbox/renderlist/FcWaterResources.h"

#include <algorithm>
#include <cmath>

float FcWaterResources::GridRowDistance(u32 row)
{
    // Row 0 lies 3 behind the camera and row 9 lies 6 ahead; from row 10 a doubling step is added,
    // so row 10 gives 8 and row 20 gives 1041.
    const float base = static_cast<float>(row) - 3.0f;
    return row < 10 ? base : base + static_cast<float>(1u << (row - 10));
}

void FcWaterResources::BuildGrid(float vertices[2 * kGridVertices], u16 indices[kGridIndices])
{
    for (u32 i = 0; i < kGridRows; ++i) {
        const float z = GridRowDistance(i);
        // The floor of 2.792527 decides up to z = 2; from z = 3 on (about 3.665) the half width
        // grows with the distance.
        const float half = std::max(1.221730f * std::max(1.0f, z), 2.792527f);
        for (u32 k = 0; k < kGridColumns; ++k) {
            const float c = static_cast<float>(k) - 7.0f;
            vertices[2 * (kGridColumns * i + k)] = c / 7.0f * half;
            vertices[2 * (kGridColumns * i + k) + 1] = z;
        }
    }
    u32 n = 0;
    for (u32 i = 0; i + 1 < kGridRows; ++i) {
        for (u32 k = 0; k < kGridColumns; ++k) {
            indices[n++] = static_cast<u16>(kGridColumns * i + k);
            indices[n++] = static_cast<u16>(kGridColumns * i + kGridColumns + k);
        }
        // Joins the strip to the next row.
        indices[n++] = static_cast<u16>(kGridColumns * i + kGridColumns - 1);
        indices[n++] = static_cast<u16>(kGridColumns * i + kGridColumns);
    }
}

u32 FcWaterResources::RippleFrameStride(u64 fileSize)
{
    // The smallest file accepted has 17 x 43008 = 731136 bytes.
    const u64 stride = fileSize / kRippleFrames;
    return stride < kRippleFrameBytes || stride > 0xFFFFFFFFu ? 0 : static_cast<u32>(stride);
}

u64 FcWaterResources::RippleLevelOffset(u32 stride, u32 frame, u32 level)
{
    u64 offset = static_cast<u64>(stride) * frame;
    // Level 1 starts 32768 bytes into its frame and level 2 40960.
    for (u32 l = 0, width = kRippleSize; l < level; ++l, width /= 2) {
        offset += 2ull * width * width;
    }
    return offset;
}

u32 FcWaterResources::RippleFrame(u32 counter, float speed)
{
    // The result is not wrapped to the 17 frames.
    if (speed <= 0.25f) {
        return counter >> 3;
    }
    if (speed <= 0.5f) {
        return counter >> 2;
    }
    if (speed <= 2.0f) {
        return counter >> 1;
    }
    if (speed > 4.0f) {
        return counter << 1;
    }
    return counter;
}
