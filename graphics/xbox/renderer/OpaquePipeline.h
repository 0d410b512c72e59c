#pragma once

#include "graphics/xbox/renderer/RenderPipeline.h"

// The render list's pipeline of opaque surfaces.
class OpaquePipeline : public RenderPipeline {
public:
    static OpaquePipeline& Instance();
};
