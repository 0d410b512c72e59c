#pragma once

#include "platform/graphics/GraphicsSystem.h"

namespace platform {

// OpenGL in a window (SDL2) or headless (EGL, Mesa's software renderer).
class GlGraphicsSystem final : public GraphicsSystem {
public:
    // With fallback, a window that cannot be made gives way to drawing
    // headless (the "auto" backend on a display it cannot reach).
    explicit GlGraphicsSystem(bool window, bool fallback = false) : m_window(window), m_fallback(fallback) {}
    std::string GetAdapterDescription() override;
    std::vector<DisplayModeDesc> GetDisplayModes() override;
    std::unique_ptr<GraphicsDevice> CreateDevice(const PresentParameters& parameters, std::string& error) override;
    const char* GetBackendName() const override { return m_window ? "window" : "headless"; }

private:
    // The mode of the window (or headless frame) the player asked for.
    DisplayModeDesc HostMode() const;
    bool m_window;
    bool m_fallback;
};

} // namespace platform
