#pragma once

#include "graphics/xbox/renderer/RenderPipeline.h"

// The render list's pipeline of lens flares.
class FlarePipeline : public RenderPipeline {
public:
    static FlarePipeline& Instance();
};
