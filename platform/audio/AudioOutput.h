#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A point or direction for the audio output.
struct AudioVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// What our audio engine (AudioEngine) plays through: sample buffers and
// sources that play one buffer each, with gain, pitch and a place. Which
// backend answers is the platform setting "audio":
//   "auto"      the system's default output through OpenAL Soft (the
//               default); none when the machine has no sound output
//   "openal"    the same, required
//   "loopback"  OpenAL Soft rendering into memory (Render), no sound card
//   "recording" logs every call and plays nothing (tests)
//   "none"      no sound: the program runs without it
// Ids are never 0; 0 means none.
class AudioOutput {
public:
    virtual ~AudioOutput();

    // "openal", "loopback" or "recording".
    virtual const char* GetBackendName() const = 0;

    // A buffer of 16-bit samples (interleaved when stereo); 0 when it
    // cannot be made.
    virtual std::uint32_t CreateBuffer(const std::int16_t* samples, std::uint32_t frames, std::uint16_t channels,
                                       std::uint32_t sampleRate) = 0;
    // The caller has stopped every source that played it.
    virtual void ReleaseBuffer(std::uint32_t buffer) = 0;

    // 0 when no more sources can be had.
    virtual std::uint32_t CreateSource() = 0;
    virtual void ReleaseSource(std::uint32_t source) = 0;
    // Plays the buffer from its start; false when the output rejects it.
    virtual bool Start(std::uint32_t source, std::uint32_t buffer, bool looping) = 0;
    // Silences the source at once and detaches its buffer.
    virtual void Stop(std::uint32_t source) = 0;
    virtual void SetPaused(std::uint32_t source, bool paused) = 0;
    // True once a started source has played its buffer to the end (never
    // for a looping one) or was stopped.
    virtual bool IsFinished(std::uint32_t source) = 0;
    // Linear gain (1 as recorded) and playback rate (1 as recorded).
    virtual void SetGain(std::uint32_t source, float gain) = 0;
    virtual void SetPitch(std::uint32_t source, float pitch) = 0;
    // Where the source is heard, in the listener's frame: x to the right, y
    // up, z ahead (the console's left-handed coordinates). Not positional:
    // heard as recorded, without distance or direction. Positional: its
    // level falls with distance beyond fullVolumeDistance.
    virtual void SetPlacement(std::uint32_t source, bool positional, const AudioVector& position,
                              const AudioVector& velocity, float fullVolumeDistance) = 0;

    // A loopback output renders frames of interleaved stereo floats on
    // demand; the others answer false.
    virtual bool Render(float* stereo, std::uint32_t frames);
    // Frames a second of Render; 0 for outputs that do not render.
    virtual std::uint32_t GetRenderRate() const;
};

// The output of the setting "audio"; null with the reason in error when it
// cannot run here (or sound is off).
std::unique_ptr<AudioOutput> CreateAudioOutput(std::string& error);
std::unique_ptr<AudioOutput> CreateAudioOutput(const std::string& backend, std::string& error);

// Registers the setting "audio" with the platform settings.
void RegisterAudioSettings();

} // namespace platform
