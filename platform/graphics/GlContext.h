#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"

namespace platform {

// An OpenGL 3.3 core context, current on the calling thread while it lives:
// in a window (SDL2) or without any display (EGL on Mesa's software
// renderer). The device draws into textures of its own in both; a window
// shows each presented frame.
class GlContext {
public:
    virtual ~GlContext();
    virtual bool IsWindow() const = 0;
    // Shows the frame held by the framebuffer object (width × height, rows
    // from the top) in the window; nothing without one.
    virtual void ShowFrame(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) = 0;
    // The display's refresh rate that ShowFrame waits for (vertical sync);
    // 0 where nothing waits.
    virtual std::uint32_t GetSyncedRefreshRate() const { return 0; }

    // A context without a display; null with a reason when EGL cannot give one.
    static std::unique_ptr<GlContext> CreateHeadless(std::string& error);
    // A window of that size with its context; null with a reason when there
    // is no display or no context.
    static std::unique_ptr<GlContext> CreateWindow(std::uint32_t width, std::uint32_t height, std::string& error);
    // The display modes of the window's display (SDL2), or nothing without one.
    static std::vector<DisplayModeDesc> WindowDisplayModes();
    // The size of the display's desktop (SDL2); false without a display.
    static bool DesktopSize(std::uint32_t& width, std::uint32_t& height);
    static bool HasDisplay();
    // Whether a window can be made: a display is there and the program has
    // the window backend (platform_devices).
    static bool CanOpenWindow();
};

} // namespace platform
