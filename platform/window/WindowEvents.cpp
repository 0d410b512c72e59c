/*
 * Keeps the program's quit flag and the window wishes (full screen, size) as process-wide atomics,
 * each in a function-local static that is made on first use. PumpWindowEvents runs the registered
 * backend pump and latches its answer into the quit flag, which PostQuitRequest sets as well; it
 * stays set until ClearQuitRequest.
 */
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
    // Without a registered pump, only a posted quit can end the program.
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

namespace {

// 0 x 0 while none was asked for.
std::atomic<unsigned long long>& WindowSize()
{
    static std::atomic<unsigned long long> size{0};
    return size;
}

} // namespace

void RequestWindowSize(unsigned width, unsigned height)
{
    // Both halves go into one atomic value, so a reader cannot see a new width with an old height.
    // The cast comes first because shifting a 32-bit unsigned by 32 is undefined.
    WindowSize() = (static_cast<unsigned long long>(width) << 32) | height;
}

bool GetRequestedWindowSize(unsigned& width, unsigned& height)
{
    const unsigned long long size = WindowSize();
    width = static_cast<unsigned>(size >> 32);
    height = static_cast<unsigned>(size & 0xFFFFFFFFu);
    // One zero side is enough to count as no request: 800 x 0 yields 640 x 480 and false.
    if (width == 0 || height == 0) {
        width = 640;
        height = 480;
        return false;
    }
    return true;
}

} // namespace platform
