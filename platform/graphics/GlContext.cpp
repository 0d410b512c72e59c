/*
 * Forwards window requests to the functions registered in DeviceBackends, giving an error, an
 * empty list or false when the one needed is null, and judges from the environment alone whether a
 * display exists, without connecting to it.
 */
#include "platform/graphics/GlContext.h"

#include "platform/settings/DeviceBackends.h"

#include <cstdlib>

namespace platform {

GlContext::~GlContext() = default;

std::unique_ptr<GlContext> GlContext::CreateWindow(std::uint32_t width, std::uint32_t height, std::string& error)
{
    const DeviceBackends& backends = DeviceBackends::Instance();
    if (backends.createWindow == nullptr) {
        error = MissingDeviceBackendError("graphics", "window");
        return nullptr;
    }
    return backends.createWindow(width, height, error);
}

std::vector<DisplayModeDesc> GlContext::WindowDisplayModes()
{
    const DeviceBackends& backends = DeviceBackends::Instance();
    return backends.windowDisplayModes != nullptr ? backends.windowDisplayModes() : std::vector<DisplayModeDesc>{};
}

bool GlContext::DesktopSize(std::uint32_t& width, std::uint32_t& height)
{
    const DeviceBackends& backends = DeviceBackends::Instance();
    return backends.desktopSize != nullptr && backends.desktopSize(width, height);
}

bool GlContext::HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool GlContext::CanOpenWindow()
{
    // Nothing is opened here, so true does not promise that CreateWindow will succeed.
    return DeviceBackends::Instance().createWindow != nullptr && HasDisplay();
}

} // namespace platform
