/*
 * Sets up a still camera, draws one renderable into the back buffer and reads the pixels back. The
 * camera goes into the global FcCameraState, which the renderables read while they draw, so
 * SetCamera has to come before Draw, and Capture after it. Without an open device SetCamera and
 * Capture return false and Draw does nothing.
 */
#include "graphics/xbox/particles/fcParticlePreview.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

#include <cstring>

bool fcParticlePreview::SetCamera(fcGraphicsDeviceXbox& device, const FcVector& eye, const FcVector& target)
{
    if (device.GetPlatformDevice() == nullptr) {
        return false;
    }
    FsCameraFrame frame;
    if (!FsCameraFrame::LookAt(frame, FcVector{0.0f, 1.0f, 0.0f}, eye, target, 1.0f)) {
        return false;
    }
    FsViewport viewport = device.GetViewport();
    viewport.near = 0.1f;
    viewport.far = 200.0f;
    FcCameraState& camera = FcCameraState::Global;
    if (!camera.Set(frame, viewport)) {
        return false;
    }
    camera.UpdateMatrix(1);
    // The record gets the matrix just computed, so a streak shows the particle's own movement and
    // none from the camera.
    if (fsViewRecord* record = device.FindViewRecord(camera.viewport)) {
        std::memcpy(record->previous_view_projection, camera.view_projection, sizeof(camera.view_projection));
    }
    return true;
}

void fcParticlePreview::Draw(fcGraphicsDeviceXbox& device, FiParticleRenderable& renderable, u32 clearColour)
{
    platform::GraphicsDevice* gl = device.GetPlatformDevice();
    if (gl == nullptr) {
        return;
    }
    gl->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil, clearColour, 1.0f, 0);
    RenderStateCache& cache = RenderStateCache::Instance();
    // The renderables' frame set-up sets the depth function and the write flag but not this state,
    // so it is switched on here.
    cache.SetRenderState(platform::RenderState::DepthEnable, 1);
    renderable.Render(nullptr);
}

bool fcParticlePreview::Capture(fcGraphicsDeviceXbox& device, std::vector<std::uint32_t>& argb, u32& width,
                                u32& height)
{
    platform::GraphicsDevice* gl = device.GetPlatformDevice();
    if (gl == nullptr || !gl->ReadColour(device.back_buffer, argb)) {
        return false;
    }
    width = device.GetWidth();
    height = device.GetHeight();
    for (std::uint32_t& pixel : argb) {
        // Forces the alpha byte to 255: 0x00102030 becomes 0xFF102030.
        pixel |= 0xFF000000u;
    }
    return true;
}
