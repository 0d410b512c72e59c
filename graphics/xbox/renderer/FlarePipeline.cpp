/*
 * Keeps one shared flare pipeline whose textures are loaded by name. Release drops them before
 * running the base release, so LoadTextures has to run again to refill them.
 */
#include "graphics/xbox/renderer/FlarePipeline.h"

#include "graphics/xbox/device/fcTextureXbox.h"

const char* const FlarePipeline::kTextureNames[kTextures] = {
    "graphics/sfx/flare_glow_128.fab",
    "graphics/sfx/flare_random_streaks_128.fab",
    "graphics/sfx/flare_4point_star_128.fab",
};

FlarePipeline& FlarePipeline::Instance()
{
    static FlarePipeline s_pipeline;
    return s_pipeline;
}

void FlarePipeline::LoadTextures()
{
    for (u32 i = 0; i < kTextures; ++i) {
        // Slot i takes the name at index i.
        m_textures[i] = LoadResource(fcTextureXbox::GetStaticClass(), kTextureNames[i]);
    }
}

void FlarePipeline::Release()
{
    for (FcResourcePtr& texture : m_textures) {
        texture.Release();
    }
    RenderPipeline::Release();
}
