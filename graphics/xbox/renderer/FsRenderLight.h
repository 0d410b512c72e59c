#pragma once

#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"

// A light as the renderer uploads it: two colour terms, a world position
// and the range within which it lights an object.
struct FsRenderLight {
    FcColour colour;
    FcColour second_colour;
    FcVector position;
    float range = 0.0f;
};
