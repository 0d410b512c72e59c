#include "platform/opengl/GlGraphicsSystem.h"

#include "platform/opengl/GlDevice.h"
#include "platform/window/WindowEvents.h"

#include <cerrno>
#include <cstdio>

namespace platform {

std::string GlGraphicsSystem::GetAdapterDescription()
{
    return m_window ? "OpenGL 3.3 in a window" : "OpenGL 3.3 without a display";
}

DisplayModeDesc GlGraphicsSystem::HostMode() const
{
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    unsigned askedWidth = 0;
    unsigned askedHeight = 0;
    if (GetRequestedWindowSize(askedWidth, askedHeight)) {
        width = askedWidth;
        height = askedHeight;
    } else if (m_window && IsFullScreenRequested()) {
        GlContext::DesktopSize(width, height);
    }
    DisplayModeDesc mode;
    mode.width = width;
    mode.height = height;
    mode.refresh_rate = 60;
    mode.format = PixelFormat::LinearA8R8G8B8;
    mode.progressive = true;
    mode.square_pixels = true;
    // Widescreen only where the picture is wide (16:10 and wider).
    mode.widescreen = width * 10 >= height * 16;
    return mode;
}

std::vector<DisplayModeDesc> GlGraphicsSystem::GetDisplayModes()
{
    // The host's picture first, then the console's modes (which show
    // anamorphic on a host's square pixels).
    std::vector<DisplayModeDesc> fixed = FixedDisplayModes();
    fixed.insert(fixed.begin(), HostMode());
    if (!m_window) {
        return fixed;
    }
    // In a window each console mode shows at its own size: offer those that
    // fit on the display, at the refresh rates the display has.
    const std::vector<DisplayModeDesc> display = GlContext::WindowDisplayModes();
    if (display.empty()) {
        return fixed;
    }
    std::vector<DisplayModeDesc> modes;
    for (const DisplayModeDesc& mode : fixed) {
        if (mode.square_pixels) {
            modes.push_back(mode);
            continue;
        }
        for (const DisplayModeDesc& d : display) {
            if (mode.width <= d.width && mode.height <= d.height) {
                modes.push_back(mode);
                break;
            }
        }
    }
    // A display that reports nothing usable keeps the console's list.
    return modes.empty() ? fixed : modes;
}

std::unique_ptr<GraphicsDevice> GlGraphicsSystem::CreateDevice(const PresentParameters& parameters,
                                                               std::string& error)
{
    std::unique_ptr<GlContext> context = m_window ? GlContext::CreateWindow(parameters.width, parameters.height, error)
                                                  : GlContext::CreateHeadless(error);
    if (context == nullptr && m_window && m_fallback) {
        std::string headlessError;
        context = GlContext::CreateHeadless(headlessError);
        if (context == nullptr) {
            error += "; headless: " + headlessError;
        } else {
            std::fprintf(stderr, "%s: no window: %s; drawing headless, nothing is shown\n",
                         program_invocation_short_name, error.c_str());
            error.clear();
            m_window = false;
        }
    }
    if (context == nullptr) {
        return nullptr;
    }
    auto device = std::make_unique<GlDevice>(std::move(context), parameters);
    if (!device->Init(error)) {
        return nullptr;
    }
    return device;
}

} // namespace platform
