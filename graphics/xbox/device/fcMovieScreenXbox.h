#pragma once

#include "services/movie/FiMovieScreen.h"

class fcGraphicsDeviceXbox;

// The console graphics device as the movie device's screen: frame textures
// of the platform's 32-bit colour (transparent black when made), written
// through locks, and a frame drawn over the whole back buffer with
// fcGraphicsDeviceXbox::DrawTextureToScreen. The program installs it as
// the global movie screen while its device is open.
class fcMovieScreenXbox final : public FiMovieScreen {
public:
    explicit fcMovieScreenXbox(fcGraphicsDeviceXbox& device) : m_device(device) {}

    bool IsOpen() override;
    u32 CreateFrameTexture(u32 width, u32 height) override;
    void ReleaseFrameTexture(u32 texture) override;
    u8* LockFrameTexture(u32 texture, u32& pitch) override;
    void UnlockFrameTexture(u32 texture) override;
    void DrawTextureFullScreen(u32 texture) override;

private:
    fcGraphicsDeviceXbox& m_device;
};
