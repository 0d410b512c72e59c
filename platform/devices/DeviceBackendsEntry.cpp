// Fills the platform's table of device backends when this library is part of
// the program (its objects are linked whole, so this initialiser runs).

#include "platform/devices/OpenAlAudioOutput.h"
#include "platform/devices/SdlPadCalls.h"
#include "platform/devices/SdlWindowContext.h"
#include "platform/settings/DeviceBackends.h"

#include <SDL.h>

namespace platform {

namespace {

bool PumpSdlEvents()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return false;
    }
    SDL_PumpEvents();
    SDL_Event event;
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

const bool g_entered = [] {
    DeviceBackends& backends = DeviceBackends::Instance();
    backends.createWindow = &SdlWindowContext::Create;
    backends.windowDisplayModes = &SdlWindowContext::DisplayModes;
    backends.desktopSize = &SdlWindowContext::DesktopSize;
    backends.pumpWindowEvents = &PumpSdlEvents;
    backends.openAudioDevice = [](std::string& error) -> std::unique_ptr<AudioOutput> {
        return OpenAlAudioOutput::OpenDevice(error);
    };
    backends.openAudioLoopback = [](std::string& error) -> std::unique_ptr<AudioOutput> {
        return OpenAlAudioOutput::OpenLoopback(OpenAlAudioOutput::kLoopbackRate, error);
    };
    backends.createPads = []() -> std::unique_ptr<PadCalls> { return std::make_unique<SdlPadCalls>(); };
    return true;
}();

} // namespace

} // namespace platform
