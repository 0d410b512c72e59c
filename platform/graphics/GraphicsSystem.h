#pragma once

#include "platform/graphics/GraphicsDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// The graphics library's entry (what the console's creation call gives): the
// adapter's description and display modes, and device creation. Which
// backend answers is the platform setting "graphics": "window" (OpenGL in an
// SDL2 window), "headless" (the same OpenGL through EGL on the software
// renderer, no display needed), "recording" (logs the calls, draws nothing)
// or "auto" (the default: a window when a display is there, else headless).
class GraphicsSystem {
public:
    virtual ~GraphicsSystem();

    virtual std::string GetAdapterDescription() = 0;
    virtual std::vector<DisplayModeDesc> GetDisplayModes() = 0;
    // Null, with a reason in error, when the device cannot be made.
    virtual std::unique_ptr<GraphicsDevice> CreateDevice(const PresentParameters& parameters,
                                                         std::string& error) = 0;
    // The backend's name: "window", "headless" or "recording".
    virtual const char* GetBackendName() const = 0;

    // The system of the configured backend; null (with error) when that
    // backend cannot run here.
    static std::unique_ptr<GraphicsSystem> Create(std::string& error);
    static std::unique_ptr<GraphicsSystem> Create(const std::string& backend, std::string& error);
};

// Registers the setting "graphics" with the platform settings.
void RegisterGraphicsSettings();

// The console modes that a display without modes of its own offers: NTSC and
// PAL, 4:3 and widescreen, interlaced, progressive and field-rendered, and a
// few that the console's device does not use (other widths and formats).
std::vector<DisplayModeDesc> FixedDisplayModes();

} // namespace platform
