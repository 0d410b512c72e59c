/*
 * Binds the texture, selects the glow program and passes the glow strength in the fourth component
 * of constant 0.
 */
#include "graphics/xbox/resources/fcGlowPixelShader.h"

#include "graphics/interfaces/FiRenderContext.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/resources/fcPixelShader.h"

FC_DEFINE_CLASS(fcGlowPixelShader, fiPixelShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(texture_0);
    FC_FIELD(brightness);
}

void fcGlowPixelShader::Apply(FiRenderContext* context)
{
    BindStageTexture(0, texture_0);
    SelectPixelProgram(kGlowProgram);
    // Without a context the glow counts as 0, whatever the brightness.
    const float glow = context != nullptr ? context->GetGlow() : 0.0f;
    const float c[4] = {1.0f, 1.0f, 1.0f, brightness * glow};
    RenderStateCache::Instance().SetPixelConstant(0, c);
}
