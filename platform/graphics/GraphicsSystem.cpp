/*
 * Chooses a graphics backend by name and supplies a fixed list of display modes. The setting is
 * registered with a check on its value; the one-argument Create reads it, with "auto" as the
 * default, and hands the name to the two-argument Create, which makes the system. The OpenGL
 * systems come from an entry in DeviceBackends that may be null, so it is tested before use, while
 * the recording system is built directly and does without it.
 */
#include "platform/graphics/GraphicsSystem.h"

#include "platform/graphics/GlContext.h"
#include "platform/graphics/RecordingGraphicsSystem.h"
#include "platform/settings/DeviceBackends.h"
#include "platform/settings/PlatformSettings.h"

#include <cerrno>
#include <cstdio>

namespace platform {

GraphicsSystem::~GraphicsSystem() = default;

void RegisterGraphicsSettings()
{
    PlatformSettings::Instance().Register(
        "graphics", "graphics backend: auto (a window when there is a display), window, headless or recording",
        "NAME", [](const std::string& value, std::string& why) {
            // Checked on the command line: a misspelt backend is a bad
            // argument, not a device that later fails to start.
            for (const char* name : {"auto", "window", "headless", "recording"}) {
                // The match is exact, so "Window" is refused with the text in why. These names
                // must stay in step with the ones that Create compares.
                if (value == name) {
                    return true;
                }
            }
            why = "auto, window, headless or recording is wanted";
            return false;
        });
}

std::unique_ptr<GraphicsSystem> GraphicsSystem::Create(std::string& error)
{
    return Create(PlatformSettings::Instance().Get("graphics", "auto"), error);
}

std::unique_ptr<GraphicsSystem> GraphicsSystem::Create(const std::string& backend, std::string& error)
{
    const DeviceBackends& backends = DeviceBackends::Instance();
    // The three OpenGL choices share one factory, so its absence is reported here and the branches
    // below call it without another test. "recording" is left out and works without it; an unknown
    // name goes on to the error at the end.
    if ((backend == "auto" || backend == "window" || backend == "headless") && backends.createGlGraphics == nullptr) {
        error = MissingDeviceBackendError("graphics", backend);
        return nullptr;
    }
    if (backend == "auto") {
        const bool window = GlContext::CanOpenWindow();
        // The message appears only when a window backend is present; without one the same headless
        // system is made silently.
        if (!window && backends.createWindow != nullptr) {
            // Said, so that a player who expected a window knows why none came.
            std::fprintf(stderr, "%s: no display (DISPLAY and WAYLAND_DISPLAY are not set): drawing headless, "
                                 "no window is shown\n", program_invocation_short_name);
        }
        // A window that a display was there for and that cannot be opened
        // is an error, not a quiet switch to drawing headless: the player
        // would see nothing while the game ran.
        return backends.createGlGraphics(window, false);
    }
    if (backend == "window") {
        if (backends.createWindow == nullptr) {
            error = MissingDeviceBackendError("graphics", backend);
            return nullptr;
        }
        // A window asked for by name is refused when there is no display, whereas "auto" can turn
        // to headless.
        if (!GlContext::HasDisplay()) {
            error = "the graphics backend \"window\" needs a display (DISPLAY or WAYLAND_DISPLAY is not set)";
            return nullptr;
        }
        return backends.createGlGraphics(true, false);
    }
    if (backend == "headless") {
        return backends.createGlGraphics(false, false);
    }
    if (backend == "recording") {
        return std::make_unique<RecordingGraphicsSystem>();
    }
    error = "unknown graphics backend \"" + backend + "\" (auto, window, headless or recording)";
    return nullptr;
}

std::vector<DisplayModeDesc> FixedDisplayModes()
{
    // The three flags are widescreen, progressive and field-rendered, in that order: (640, 576,
    // 50, argb, true, false, false) is the 50 Hz widescreen interlaced mode. square_pixels keeps
    // its default of false.
    auto mode = [](std::uint32_t w, std::uint32_t h, std::uint32_t hz, PixelFormat format, bool wide,
                   bool progressive, bool field) {
        DisplayModeDesc d;
        d.width = w;
        d.height = h;
        d.refresh_rate = hz;
        d.format = format;
        d.widescreen = wide;
        d.progressive = progressive;
        d.field_rendered = field;
        return d;
    };
    const PixelFormat argb = PixelFormat::LinearA8R8G8B8;
    return {
        mode(640, 480, 60, argb, false, false, false),
        mode(640, 480, 60, argb, false, true, false),
        mode(640, 480, 60, argb, true, false, false),
        mode(640, 480, 60, argb, true, true, false),
        mode(640, 480, 60, argb, false, false, true),
        mode(640, 576, 50, argb, false, false, false),
        mode(640, 576, 50, argb, true, false, false),
        mode(640, 480, 50, argb, false, false, false),
        mode(720, 480, 60, argb, false, true, false),
        mode(640, 480, 60, PixelFormat::R5G6B5, false, false, false),
    };
}

} // namespace platform
