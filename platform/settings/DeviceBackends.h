#pragma once

#include "platform/graphics/GraphicsTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioOutput;
class GlContext;
class GraphicsSystem;
class PadCalls;

// The backends that stand on the window, sound and pad libraries (SDL2 and
// OpenAL Soft) live in the library platform_devices, and the OpenGL one
// (libepoxy, EGL) in platform_opengl, which only the programs that may choose
// them link: a tool that never draws or opens a sound device does not load
// those libraries, nor the display and sound servers' client libraries they
// bring with them. Those libraries fill this table from static initialisers;
// in a program without them their entries stay null, the defaults ("auto")
// pick what the program has, and asking for a missing backend by name fails
// with a clear error.
struct DeviceBackends {
    // OpenGL in a window or headless; with fallback a window that cannot
    // open gives way to drawing headless.
    std::unique_ptr<GraphicsSystem> (*createGlGraphics)(bool window, bool fallback) = nullptr;
    // A window of that size with its OpenGL context; null with a reason.
    std::unique_ptr<GlContext> (*createWindow)(std::uint32_t width, std::uint32_t height,
                                               std::string& error) = nullptr;
    // The display modes of the window's display.
    std::vector<DisplayModeDesc> (*windowDisplayModes)() = nullptr;
    // The size of the display's desktop; false without a display.
    bool (*desktopSize)(std::uint32_t& width, std::uint32_t& height) = nullptr;
    // Reads what the window system sent; true when it asked the program to end.
    bool (*pumpWindowEvents)() = nullptr;
    // The default sound output, and one rendered on demand (loopback).
    std::unique_ptr<AudioOutput> (*openAudioDevice)(std::string& error) = nullptr;
    std::unique_ptr<AudioOutput> (*openAudioLoopback)(std::string& error) = nullptr;
    // The real pads (and the keyboard as a pad).
    std::unique_ptr<PadCalls> (*createPads)() = nullptr;

    static DeviceBackends& Instance();
};

// The error for a backend that this program was built without.
std::string MissingDeviceBackendError(const std::string& setting, const std::string& backend);

} // namespace platform
