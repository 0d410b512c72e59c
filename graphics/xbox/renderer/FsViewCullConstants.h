#pragma once

#include "core/CoreTypes.h"

// What a render list culls against, rebuilt when its camera or viewport
// changes: the shared camera's view transform as a 4 x 4 matrix (row
// vectors), then four-wide copies of the horizontal frustum slope (tan of
// half the field of view), 1 / aspect (the vertical slope is the horizontal
// one times this), near, far, 2^31 / (far - near) (depth keys) and 8.
struct FsViewCullConstants {
    float view[16] = {};
    float slope_x[4] = {};
    float inverse_aspect[4] = {};
    float near_plane[4] = {};
    float far_plane[4] = {};
    float depth_scale[4] = {};
    float eight[4] = {};
};

// From the shared camera state.
void BuildViewCullConstants(FsViewCullConstants& out);
