#pragma once

#include "core/maths/FcColour.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/resources/fiPixelShader.h"

class fiShaderXbox;
#include "services/resource/FcResourcePtr.h"

// Marks a surface for the water pass: only the program is kept; textures
// are read and released, colours read and dropped, and written empty.
class fcWaterPixelShader : public fiPixelShader {
    FC_DECLARE_CLASS(fcWaterPixelShader);

public:
    void Apply(FiRenderContext*) override {}

    // Whether a surface with this first shader belongs to the water pass
    // (its pixel shader is a water pixel shader).
    static bool MarksWater(const fiShaderXbox* shader);

    FcResourcePtr program;
    FsTexture texture_0;
    FsTexture texture_1;
    FsTexture texture_2;
    FsTexture texture_3;
    FcColour colour_0;
    FcColour colour_1;
};
