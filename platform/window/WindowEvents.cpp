#include "platform/window/WindowEvents.h"

#include <SDL.h>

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
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_PumpEvents();
        SDL_Event event;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) {
            QuitRequested() = true;
        }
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
