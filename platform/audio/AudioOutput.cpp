/*
 * Turns a backend name into an output, or into null with the reason in error. A name can meet two
 * checks: the one registered with the setting, and the branches of CreateAudioOutput, which reach
 * the device backends through function pointers in DeviceBackends. A null pointer there means that
 * the program cannot open that kind of output.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/RecordingAudioOutput.h"
#include "platform/settings/DeviceBackends.h"
#include "platform/settings/PlatformSettings.h"

namespace platform {

AudioOutput::~AudioOutput() = default;

// An output that renders overrides this together with GetRenderRate; here the buffer is left
// untouched.
bool AudioOutput::Render(float*, std::uint32_t)
{
    return false;
}

std::uint32_t AudioOutput::GetRenderRate() const
{
    return 0;
}

void RegisterAudioSettings()
{
    // The names accepted here must match the branches of CreateAudioOutput. The comparison is
    // exact, so "OpenAL" is refused.
    PlatformSettings::Instance().Register(
        "audio", "sound output: auto (the default output, none when there is none), openal, loopback, recording or none",
        "BACKEND", [](const std::string& value, std::string& why) {
            // Checked on the command line: a misspelt backend is a bad
            // argument, not an output that later fails to open.
            for (const char* name : {"auto", "openal", "loopback", "recording", "none"}) {
                if (value == name) {
                    return true;
                }
            }
            why = "auto, openal, loopback, recording or none is wanted";
            return false;
        });
}

std::unique_ptr<AudioOutput> CreateAudioOutput(std::string& error)
{
    return CreateAudioOutput(PlatformSettings::Instance().Get("audio", "auto"), error);
}

std::unique_ptr<AudioOutput> CreateAudioOutput(const std::string& backend, std::string& error)
{
    const DeviceBackends& devices = DeviceBackends::Instance();
    // Gives "auto" its own wording; the null test in the next branch is then met by "openal"
    // alone.
    if (backend == "auto" && devices.openAudioDevice == nullptr) {
        error = "this program has no sound output (it links no sound library)";
        return nullptr;
    }
    if (backend == "auto" || backend == "openal") {
        if (devices.openAudioDevice == nullptr) {
            error = MissingDeviceBackendError("audio", backend);
            return nullptr;
        }
        return devices.openAudioDevice(error);
    }
    if (backend == "loopback") {
        if (devices.openAudioLoopback == nullptr) {
            error = MissingDeviceBackendError("audio", backend);
            return nullptr;
        }
        return devices.openAudioLoopback(error);
    }
    if (backend == "recording") {
        return std::make_unique<RecordingAudioOutput>();
    }
    if (backend == "none") {
        error = "sound is off (audio backend \"none\")";
        return nullptr;
    }
    // A name handed in directly has not been through the setting's check, so it can end here.
    error = "unknown audio backend \"" + backend + "\" (auto, openal, loopback, recording or none)";
    return nullptr;
}

} // namespace platform
