#pragma once

#include "platform/graphics/GlContext.h"

#include <SDL.h>

namespace platform {

// A window made with SDL2 and its OpenGL core context. The device draws into
// its own textures; ShowFrame copies the presented one into the window.
class SdlWindowContext final : public GlContext {
public:
    ~SdlWindowContext() override;
    // A window of that size with its context; null with a reason.
    static std::unique_ptr<GlContext> Create(std::uint32_t width, std::uint32_t height, std::string& error);
    // The display modes of the window's display, or nothing without one.
    static std::vector<DisplayModeDesc> DisplayModes();
    // The size of the display's desktop; false without a display.
    static bool DesktopSize(std::uint32_t& width, std::uint32_t& height);
    bool IsWindow() const override { return true; }
    void ShowFrame(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) override;
    std::uint32_t GetSyncedRefreshRate() const override { return m_syncedRefresh; }

    bool Init(std::uint32_t width, std::uint32_t height, std::string& error);

private:
    bool m_videoStarted = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    // The X display the window is on (none on other systems): each frame
    // shown waits there until the server has the picture.
    void* m_x11Display = nullptr;
    std::uint32_t m_syncedRefresh = 0;
};

} // namespace platform
