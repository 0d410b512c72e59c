#include "platform/window/WindowEvents.h"

#include "platform/settings/DeviceBackends.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool>& QuitRequested()
{
    static std::atomic<bool> requested{false};
    return requested;
}

} // namespace

bool PumpWindowEvents()
{
    const DeviceBackends& backends = DeviceBackends::Instance();
    if (backends.pumpWindowEvents != nullptr && backends.pumpWindowEvents()) {
        QuitRequested() = true;
    }
    return !QuitRequested();
}

void PostQuitRequest()
{
    QuitRequested() = true;
}

void ClearQuitRequest()
{
    QuitRequested() = false;
}

namespace {

std::atomic<bool>& FullScreenRequested()
{
    static std::atomic<bool> requested{false};
    return requested;
}

} // namespace

void RequestFullScreen(bool fullScreen)
{
    FullScreenRequested() = fullScreen;
}

bool IsFullScreenRequested()
{
    return FullScreenRequested();
}

} // namespace platform
