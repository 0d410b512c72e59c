#pragma once

#include "platform/audio/AudioOutput.h"

#include <map>
#include <string>
#include <vector>

namespace platform {

// An output that plays nothing and logs every call, one line each ("start
// 3 buffer 2 loop", "stop 3", "gain 3 0.598", "place 3 positional 1 2 3
// ..."), and keeps each source's state, for tests. A source finishes only
// when the test says so (Finish), as if its buffer had run out; a test can
// also make starts fail or limit the sources.
class RecordingAudioOutput final : public AudioOutput {
public:
    struct sSource {
        std::uint32_t buffer = 0;
        bool started = false;
        bool looping = false;
        bool paused = false;
        bool finished = false;
        float gain = 1.0f;
        float pitch = 1.0f;
        bool positional = false;
        AudioVector position;
        AudioVector velocity;
        float full_volume_distance = 0.0f;
        // Starts so far.
        std::uint32_t starts = 0;
    };
    struct sBuffer {
        std::uint32_t frames = 0;
        std::uint16_t channels = 1;
        std::uint32_t sample_rate = 0;
        // The first sample, to tell buffers apart.
        std::int16_t first = 0;
    };

    const char* GetBackendName() const override { return "recording"; }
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

    // The buffer of a started source has run out (a looping one too).
    void Finish(std::uint32_t source);
    // Every started source that plays and is not looping.
    void FinishAllOnce();
    // Starts fail while set.
    void SetRejectStarts(bool reject) { m_rejectStarts = reject; }
    // At most this many live sources (0: no limit).
    void SetSourceLimit(std::uint32_t limit) { m_sourceLimit = limit; }

    const std::vector<std::string>& GetLog() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    // Log lines that begin with the text.
    std::vector<std::string> LinesStartingWith(const std::string& start) const;
    const sSource* FindSource(std::uint32_t source) const;
    const sBuffer* FindBuffer(std::uint32_t buffer) const;
    const std::map<std::uint32_t, sSource>& GetSources() const { return m_sources; }
    std::size_t GetBufferCount() const { return m_buffers.size(); }
    // Sources that have started and neither finished nor stopped.
    std::vector<std::uint32_t> PlayingSources() const;

private:
    void Log(const std::string& line) { m_log.push_back(line); }

    std::map<std::uint32_t, sSource> m_sources;
    std::map<std::uint32_t, sBuffer> m_buffers;
    std::vector<std::string> m_log;
    std::uint32_t m_nextId = 1;
    std::uint32_t m_sourceLimit = 0;
    bool m_rejectStarts = false;
};

} // namespace platform
