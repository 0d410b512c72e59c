/*
 * Gives movie playback its frame textures and full-screen drawing by forwarding to the graphics
 * device. Each operation checks first that the device is open, so calls on a closed one do nothing
 * and return 0 or null where a result is due.
 */
#include "graphics/xbox/device/fcMovieScreenXbox.h"

#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

bool fcMovieScreenXbox::IsOpen()
{
    return m_device.IsOpen() && m_device.GetPlatformDevice() != nullptr;
}

u32 fcMovieScreenXbox::CreateFrameTexture(u32 width, u32 height)
{
    if (!IsOpen()) {
        return 0;
    }
    return m_device.GetPlatformDevice()->CreateTexture(width, height, platform::PixelFormat::A8R8G8B8);
}

void fcMovieScreenXbox::ReleaseFrameTexture(u32 texture)
{
    if (!IsOpen() || texture == 0) {
        return;
    }
    // A stage still holding the frame takes the default texture first.
    RenderStateCache& cache = RenderStateCache::Instance();
    // The search goes through all stages, as one texture can be bound to several at once.
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        if (cache.GetTexture(stage) == texture) {
            cache.SetTexture(stage, 0);
        }
    }
    m_device.GetPlatformDevice()->ReleaseTexture(texture);
}

u8* fcMovieScreenXbox::LockFrameTexture(u32 texture, u32& pitch)
{
    // Locks level 0; while the device is closed pitch is left untouched, so test the pointer
    // before using it.
    return IsOpen() ? m_device.GetPlatformDevice()->LockTexture(texture, 0, pitch) : nullptr;
}

void fcMovieScreenXbox::UnlockFrameTexture(u32 texture)
{
    if (IsOpen()) {
        m_device.GetPlatformDevice()->UnlockTexture(texture);
    }
}

void fcMovieScreenXbox::DrawTextureFullScreen(u32 texture)
{
    if (IsOpen()) {
        m_device.DrawTextureToScreen(texture);
    }
}
