#pragma once

#include "core/maths/FcColour.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/resources/fiPixelShader.h"
#include "services/resource/FcResourcePtr.h"

class fcCustomPixelProgram;

// A pixel shader running a program of content's own with four textures and
// pixel constants 0 and 1.
class fcCustomPixelShader : public fiPixelShader {
    FC_DECLARE_CLASS(fcCustomPixelShader);

public:
    void Apply(FiRenderContext* context) override;
    fcCustomPixelProgram* GetProgram() const;

    FcResourcePtr program;
    FsTexture texture_0;
    FsTexture texture_1;
    FsTexture texture_2;
    FsTexture texture_3;
    FcColour colour_0{0.0f, 1.0f, 0.0f};
    FcColour colour_1{1.0f, 0.0f, 0.0f};
};
