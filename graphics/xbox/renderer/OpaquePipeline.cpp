/*
 * Keeps one shared opaque pipeline and its water texture, which Release drops before running the
 * base release.
 */
#include "graphics/xbox/renderer/OpaquePipeline.h"

#include "graphics/xbox/device/fcTextureXbox.h"

OpaquePipeline& OpaquePipeline::Instance()
{
    static OpaquePipeline s_pipeline;
    return s_pipeline;
}

void OpaquePipeline::LoadWaterTexture()
{
    m_water = LoadResource(fcTextureXbox::GetStaticClass(), kWaterTextureName);
}

void OpaquePipeline::Release()
{
    m_water.Release();
    RenderPipeline::Release();
}
