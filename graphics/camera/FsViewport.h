#pragma once

#include "core/CoreTypes.h"

// The rectangle of the render target that a view covers, in pixels, with
// its displayed aspect ratio (width / height as the viewer sees it) and its
// depth range. Seven 32-bit words; a new viewport holds the defaults.
struct FsViewport {
    s32 x = 0;
    s32 y = 0;
    s32 width = 640;
    s32 height = 480;
    float aspect = 4.0f / 3.0f;
    float near = 0.1f;
    float far = 1000.0f;

    // The whole 640 x 480 display at 4:3, depth from 0.1 to 1000.
    static void SetDefaults(FsViewport& viewport);
};
