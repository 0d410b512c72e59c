#pragma once

#include "graphics/xbox/renderer/RenderPipeline.h"
#include "services/resource/FcResourcePtr.h"

// The render list's pipeline of lens flares.
class fcLensFlareTextures : public RenderPipeline {
public:
    static constexpr u32 kTextures = 3;
    // The glow, the random streaks and the four-point star.
    static const char* const kTextureNames[kTextures];

    static fcLensFlareTextures& Get();

    // Loads the three textures by name, each reference taken before the one
    // held before goes (a missing texture leaves none).
    void Load();
    FiResource* GetTexture(u32 index) const { return index < kTextures ? m_textures[index].Get() : nullptr; }
    // Also lets go of the textures.
    void Release();

private:
    FcResourcePtr m_textures[kTextures];
};
