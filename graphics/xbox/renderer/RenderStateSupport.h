#pragma once

// The render-state cache's setters that the render passes and the device's
// screen passes share.
#include "graphics/xbox/renderer/RenderStateCache.h"

inline void SetState(platform::RenderState state, u32 value)
{
    RenderStateCache::Instance().SetRenderState(state, value);
}

// Every stage filters linearly when magnified and minified, with the given
// mip filter.
inline void SetStageFilters(u32 mip)
{
    for (u32 s = 0; s < platform::kTextureStages; ++s) {
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::MagFilter,
                                                          platform::FilterLinear);
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::MinFilter,
                                                          platform::FilterLinear);
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::MipFilter, mip);
    }
}
