#pragma once

#include "core/CoreTypes.h"

// One display mode of the graphics adapter: eleven 32-bit words, compared
// word by word (the pixel aspect as a float).
struct qsDisplayMode {
    static constexpr u32 kWidescreen = 1u << 0;
    static constexpr u32 kProgressive = 1u << 1;
    static constexpr u32 kFieldRendered = 1u << 2;
    // The host's own picture (a PC window): square pixels, any size.
    static constexpr u32 kSquarePixels = 1u << 3;

    static constexpr u32 kVideoPal = 1;
    static constexpr u32 kVideoNtscM = 2;
    static constexpr u32 kVideoNtscJ = 3;

    u32 width = 0;
    u32 height = 0;
    u32 bits_per_pixel = 0;
    u32 refresh_rate = 0;
    u32 video_standard = 0;
    float pixel_aspect = 0.0f;  // a pixel's width over its height as shown
    u32 flags = 0;
    s32 safe_left = 0;          // the title-safe rectangle, pixels
    s32 safe_right = 0;
    s32 safe_top = 0;
    s32 safe_bottom = 0;

    bool operator==(const qsDisplayMode& other) const;
    bool operator!=(const qsDisplayMode& other) const { return !(*this == other); }

    // Fills the title-safe rectangle from the size: 90% of each side on a
    // progressive mode, else 93% of the width and 85% of the height, the
    // margins computed in single precision and truncated.
    void SetTitleSafeArea();
};
