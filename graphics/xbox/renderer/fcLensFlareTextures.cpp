/*
 * Keeps the lens flare textures in one shared pipeline object; the flare renderer asks it for
 * index 0 and gets null until Load has succeeded.
 */
#include "graphics/xbox/renderer/fcLensFlareTextures.h"

#include "graphics/xbox/device/fcTextureXbox.h"

const char* const fcLensFlareTextures::kTextureNames[kTextures] = {
    "graphics/sfx/flare_glow_128.fab",
    "graphics/sfx/flare_random_streaks_128.fab",
    "graphics/sfx/flare_4point_star_128.fab",
};

fcLensFlareTextures& fcLensFlareTextures::Get()
{
    static fcLensFlareTextures s_pipeline;
    return s_pipeline;
}

void fcLensFlareTextures::Load()
{
    for (u32 i = 0; i < kTextures; ++i) {
        m_textures[i] = LoadResource(fcTextureXbox::GetStaticClass(), kTextureNames[i]);
    }
}

void fcLensFlareTextures::Release()
{
    for (FcResourcePtr& texture : m_textures) {
        texture.Release();
    }
    // Qualified by class because a plain Release call would enter this method again.
    RenderPipeline::Release();
}
