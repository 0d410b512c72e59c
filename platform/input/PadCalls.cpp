/*
 * Picks the one pad backend that the program polls and holds the default answers that backends may
 * override. RegisterInputSettings declares the settings, CreatePadCalls turns a backend name into
 * an object, and GetPadCalls hands out the override if one is set, else a backend built once from
 * the settings. The settings must therefore be in place before the first GetPadCalls that finds no
 * override, since later changes to them are not seen.
 */
#include "platform/input/PadCalls.h"

#include "platform/input/ScriptedPadCalls.h"
#include "platform/settings/DeviceBackends.h"
#include "platform/settings/PlatformSettings.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

PadCalls* g_calls = nullptr;

} // namespace

PadCalls::~PadCalls() = default;

const char* PadButtonName(PromptButton button)
{
    switch (button) {
    case PromptButton::A:
        return "A";
    case PromptButton::B:
        return "B";
    case PromptButton::X:
        return "X";
    case PromptButton::Y:
        return "Y";
    case PromptButton::Start:
        return "START";
    case PromptButton::Back:
        return "BACK";
    case PromptButton::LeftTrigger:
        return "L";
    case PromptButton::RightTrigger:
        return "R";
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return "?";
}

std::string PadCalls::GetButtonLabel(PromptButton button)
{
    return PadButtonName(button);
}

// The port is ignored here, so all ports get one label; a backend whose ports differ must override
// this.
std::string PadCalls::GetPortButtonLabel(PromptButton button, std::uint32_t)
{
    return GetButtonLabel(button);
}

void PadCalls::ShareKeyboard(bool) {}

bool PadCalls::MayHaveInput()
{
    return true;
}

void RegisterInputSettings()
{
    PlatformSettings::Instance().Register(
        "pads", "pad backend: sdl (real pads), scripted (see pad-script) or none", "NAME",
        [](const std::string& value, std::string& why) {
            // A misspelt backend is a bad argument, not a console without pads.
            if (value != "sdl" && value != "scripted" && value != "none") {
                why = "sdl, scripted or none is wanted";
                return false;
            }
            return true;
        });
    PlatformSettings::Instance().Register("pad-script", "file of pad insertions and states for the scripted pads",
                                          "FILE");
    PlatformSettings::Instance().Register(
        "keyboard-pads",
        "1: the keyboard is always one pad; 2: its right and left halves are always two (unset: two halves on the "
        "split-screen players' choice, one pad elsewhere)",
        "N",
        [](const std::string& value, std::string& why) {
            if (value != "1" && value != "2") {
                why = "1 or 2 is wanted";
                return false;
            }
            return true;
        });
}

std::unique_ptr<PadCalls> CreatePadCalls(const std::string& backend, std::string& error)
{
    if (backend == "sdl") {
        if (DeviceBackends::Instance().createPads == nullptr) {
            error = MissingDeviceBackendError("pad", backend);
            return nullptr;
        }
        return DeviceBackends::Instance().createPads();
    }
    // A ScriptedPadCalls that has parsed no script serves as the backend without pads.
    if (backend == "none") {
        return std::make_unique<ScriptedPadCalls>();
    }
    if (backend == "scripted") {
        auto scripted = std::make_unique<ScriptedPadCalls>();
        const std::string file = PlatformSettings::Instance().Get("pad-script", "");
        if (file.empty()) {
            return scripted;
        }
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Tests the file stream, not text: inserting an empty file sets the fail bit on text
        // alone, so an empty script still reaches Parse as an empty string.
        if (!in) {
            error = "cannot read the pad script \"" + file + "\"";
            return nullptr;
        }
        std::string why;
        if (!scripted->Parse(text.str(), why)) {
            error = "the pad script \"" + file + "\": " + why;
            return nullptr;
        }
        return scripted;
    }
    error = "unknown pad backend \"" + backend + "\" (sdl, scripted or none)";
    return nullptr;
}

PadCalls& GetPadCalls()
{
    if (g_calls != nullptr) {
        return *g_calls;
    }
    // Kept even when the fallback below fills it, so a failed backend is reported once and not
    // tried again.
    static std::unique_ptr<PadCalls> fromSettings;
    if (!fromSettings) {
        std::string error;
        // The real pads by default, where the program has them.
        const char* standard = DeviceBackends::Instance().createPads != nullptr ? "sdl" : "none";
        // With no createPads and "pads" unset this asks for "none" and prints nothing; an explicit
        // "sdl" there fails and prints the error.
        fromSettings = CreatePadCalls(PlatformSettings::Instance().Get("pads", standard), error);
        if (!fromSettings) {
            // The program still starts: without pads.
            std::fprintf(stderr, "%s; no pads\n", error.c_str());
            fromSettings = std::make_unique<ScriptedPadCalls>();
        }
    }
    return *fromSettings;
}

// The pointer is stored bare, so pass null before the object is destroyed, or GetPadCalls would
// return a dangling reference.
void SetPadCalls(PadCalls* calls)
{
    g_calls = calls;
}

} // namespace platform
