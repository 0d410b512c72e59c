#include "platform/graphics/GlGraphicsSystem.h"

#include "platform/graphics/GlDevice.h"

namespace platform {

std::string GlGraphicsSystem::GetAdapterDescription()
{
    return m_window ? "OpenGL 3.3 in a window" : "OpenGL 3.3 without a display";
}

std::vector<DisplayModeDesc> GlGraphicsSystem::GetDisplayModes()
{
    std::vector<DisplayModeDesc> fixed = FixedDisplayModes();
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
