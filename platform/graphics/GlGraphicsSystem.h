#pragma once

#include "platform/graphics/GraphicsSystem.h"

namespace platform {

// OpenGL in a window (SDL2) or headless (EGL, Mesa's software renderer).
class GlGraphicsSystem final : public GraphicsSystem {
public:
    explicit GlGraphicsSystem(bool window) : m_window(window) {}
    std::string GetAdapterDescription() override;
    std::vector<DisplayModeDesc> GetDisplayModes() override;
    std::unique_ptr<GraphicsDevice> CreateDevice(const PresentParameters& parameters, std::string& error) override;
    const char* GetBackendName() const override { return m_window ? "window" : "headless"; }

private:
    bool m_window;
};

} // namespace platform
