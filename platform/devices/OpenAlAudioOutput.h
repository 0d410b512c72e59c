#pragma once

#include "platform/audio/AudioOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <string>

namespace platform {

// The output through OpenAL Soft: the system's default device, or its
// loopback device, which renders into memory on demand (tests and machines
// without a sound card). Sources are placed relative to the listener, who
// stays at the origin: the engine gives every place in the listener's frame.
// Level falls with distance as the inverse of distance beyond the
// full-volume distance (clamped); velocities give the Doppler shift.
class OpenAlAudioOutput final : public AudioOutput {
public:
    static constexpr std::uint32_t kLoopbackRate = 44100;

    ~OpenAlAudioOutput() override;

    // Null, with the reason in error, when there is no device or context.
    static std::unique_ptr<OpenAlAudioOutput> OpenDevice(std::string& error);
    static std::unique_ptr<OpenAlAudioOutput> OpenLoopback(std::uint32_t rate, std::string& error);

    const char* GetBackendName() const override { return m_loopback ? "loopback" : "openal"; }
    std::uint32_t CreateBuffer(const std::int16_t* samples, std::uint32_t frames, std::uint16_t channels,
                               std::uint32_t sampleRate) override;
    void ReleaseBuffer(std::uint32_t buffer) override;
    std::uint32_t CreateSource() override;
    void ReleaseSource(std::uint32_t source) override;
    bool Start(std::uint32_t source, std::uint32_t buffer, bool looping) override;
    void Stop(std::uint32_t source) override;
    void SetPaused(std::uint32_t source, bool paused) override;
    bool IsFinished(std::uint32_t source) override;
    void SetGain(std::uint32_t source, float gain) override;
    void SetPitch(std::uint32_t source, float pitch) override;
    void SetPlacement(std::uint32_t source, bool positional, const AudioVector& position, const AudioVector& velocity,
                      float fullVolumeDistance) override;
    bool Render(float* stereo, std::uint32_t frames) override;
    std::uint32_t GetRenderRate() const override { return m_loopback ? m_rate : 0; }

private:
    OpenAlAudioOutput() = default;
    // Makes the context current and sets the distance model.
    bool Finish(ALCcontext* context, std::string& error);

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    bool m_loopback = false;
    std::uint32_t m_rate = 0;
    using RenderFunction = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
    RenderFunction m_render = nullptr;
};

} // namespace platform
