#pragma once

#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fiPixelShader.h"

// The glow pass: its texture on stage 0 (the placeholder without one),
// pixel program 31 and constant 0 = (1, 1, 1, brightness × the instance's
// glow).
class fcGlowPixelShader : public fiPixelShader {
    FC_DECLARE_CLASS(fcGlowPixelShader);

public:
    static constexpr u32 kGlowProgram = PixelShaderTable::kGlowSurface;

    void Apply(FiRenderContext* context) override;

    FsTexture texture_0;
    float brightness = 0.5f;
};
