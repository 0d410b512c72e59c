#pragma once

// What the console device's full-screen passes share: the render-state memo
// they go through, texture stage set-up and the description of a texture.
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "platform/graphics/GraphicsDevice.h"

namespace xboxscreen {

using platform::RenderState;
using platform::TextureStageState;

// The vertex program of the water drops on the screen.
constexpr u32 kScreenParticleProgram = 16;

inline RenderStateCache& Cache()
{
    return RenderStateCache::Instance();
}

inline void SetState(RenderState state, u32 value)
{
    Cache().SetRenderState(state, value);
}

inline void SetStageFilter(u32 stage, u32 filter)
{
    Cache().SetTextureStageState(stage, TextureStageState::MinFilter, filter);
    Cache().SetTextureStageState(stage, TextureStageState::MagFilter, filter);
}

inline void SetStageAddress(u32 stage, u32 address)
{
    Cache().SetTextureStageState(stage, TextureStageState::AddressU, address);
    Cache().SetTextureStageState(stage, TextureStageState::AddressV, address);
}

inline bool IsLinearFormat(platform::PixelFormat format)
{
    return format == platform::PixelFormat::LinearA8R8G8B8 || format == platform::PixelFormat::LinearL8;
}

struct sTextureInfo {
    u32 width = 0;
    u32 height = 0;
    bool linear = false;
};

inline bool DescribeTexture(platform::GraphicsDevice& device, platform::TextureHandle texture, sTextureInfo& info)
{
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    if (texture == 0 || !device.DescribeSurface(texture, info.width, info.height, format)) {
        return false;
    }
    info.linear = IsLinearFormat(format);
    return true;
}

} // namespace xboxscreen
