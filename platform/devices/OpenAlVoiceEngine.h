#pragma once

#include "platform/voice/VoiceEngine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

// The voice engine over OpenAL Soft: a port has a communicator while a
// capture device is open for it (the setting "voice-port", "N=DEVICE,...";
// without it port 0 takes the default capture device when there is one),
// captured at 8 kHz mono 16-bit. Devices are looked at once a second: a
// disconnected one is closed (the communicator is pulled), a missing one is
// opened again (plugged). Remote talkers play through the sound output's
// OpenAL context (the current one), one streaming source each, heard only
// when a port or the speakers hear them. Without a capture device or a
// sound output the engine runs all the same (the talkers, their mutes and
// priorities work) and says at its start which is missing.
class OpenAlVoiceEngine final : public voice::Engine {
public:
    static std::unique_ptr<voice::Engine> Create(const voice::EngineParameters& parameters, std::string& error);
    ~OpenAlVoiceEngine() override;

    const char* GetBackendName() const override { return "openal"; }

protected:
    std::uint32_t PollCommunicators() override;
    std::uint32_t Capture(std::uint32_t port, std::int16_t* out, std::uint32_t max) override;
    void Play(const voice::TalkerId& id, const std::int16_t (&samples)[voice::kFrameSamples], bool audible) override;
    void TalkerAdded(const voice::TalkerId& id) override;
    void TalkerRemoved(const voice::TalkerId& id) override;

private:
    explicit OpenAlVoiceEngine(const voice::EngineParameters& parameters) : Engine(parameters) {}

    struct CapturePort {
        bool wanted = false;
        std::string device; // "" = the default
        ALCdevice* open = nullptr;
        // The system's capture devices when the device last failed to open:
        // it is tried again only once that list changes (a headset plugged
        // in), as every failed open fills the error output.
        bool failed = false;
        std::string failed_with;
    };
    struct Stream {
        voice::TalkerId id;
        ALuint source = 0;
        std::vector<ALuint> free_buffers;
        std::vector<ALuint> all_buffers;
    };
    void OpenCapture(CapturePort& port);
    void CloseCapture(CapturePort& port);
    Stream* FindStream(const voice::TalkerId& id);

    CapturePort m_ports[voice::kLocalPorts];
    double m_lastPoll = -10.0;
    std::uint32_t m_plugged = 0;
    ALCcontext* m_context = nullptr;
    std::vector<std::unique_ptr<Stream>> m_streams;
};

}  // namespace platform
