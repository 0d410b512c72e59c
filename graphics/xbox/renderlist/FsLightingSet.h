#pragma once

#include "core/maths/FcColour.h"
#include "graphics/interfaces/FsLight.h"
#include "graphics/interfaces/FsProjector.h"

// One frame's lighting of a render list as its pipelines read it; the
// arrays stay the list's.
struct FsLightingSet {
    FcColour ambient;
    const FsLight* lights = nullptr;
    u32 light_count = 0;
    const FsProjector* projectors = nullptr;
    const float* projector_depths = nullptr;
    u32 projector_count = 0;
    const float* global_constants = nullptr;
};
