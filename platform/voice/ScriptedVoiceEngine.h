#pragma once

#include "platform/voice/VoiceEngine.h"
#include "platform/voice/WaveFile.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::voice {

// Voice without devices. A port captures the WAV file (8 kHz, 16-bit mono)
// the setting "voice-capture-file" names for it ("N=FILE[,N=FILE]..."), at
// game time: 8 samples per millisecond of Process, from the moment its
// communicator is plugged, so fixed-step runs repeat; such a port has a
// communicator from the start. Each remote talker's voice goes to
// "talker-<console>-<port>.wav" in the folder of the setting
// "voice-record-dir" (none: not written): its frames as they came, placed by
// their sequence numbers from the first one on and decoded in that order,
// the missing ones hidden as playback hides them (ConcealingDecoder), so
// that the file is what the talker said as this console got it, whatever
// this console's frame clock did. Pad scripts plug and pull communicators
// (Engine).
class ScriptedVoiceEngine final : public Engine {
public:
    // Null with why when a capture file cannot be read.
    static std::unique_ptr<ScriptedVoiceEngine> Create(const EngineParameters& parameters, std::string& error);
    ~ScriptedVoiceEngine() override;

    const char* GetBackendName() const override { return "scripted"; }

    // Tests: a port's capture in place of a file, and a record folder.
    void SetCapture(std::uint32_t port, std::vector<std::int16_t> samples);
    void SetRecordFolder(const std::string& folder) { m_recordFolder = folder; }
    // The frames played so far for a talker (also without a folder).
    const std::vector<std::int16_t>* GetPlayed(const TalkerId& id) const;

protected:
    std::uint32_t PollCommunicators() override;
    std::uint32_t Capture(std::uint32_t port, std::int16_t* out, std::uint32_t max) override;
    void Play(const TalkerId& id, const std::int16_t (&samples)[kFrameSamples], bool audible) override;
    void Received(const TalkerId& id, const std::uint8_t* data) override;
    void TalkerAdded(const TalkerId& id) override;
    void TalkerRemoved(const TalkerId& id) override;

private:
    explicit ScriptedVoiceEngine(const EngineParameters& parameters) : Engine(parameters) {}

    struct Port {
        bool has_file = false;
        std::vector<std::int16_t> samples;
        std::size_t taken = 0;
        double start = -1.0;
    };
    struct Output {
        TalkerId id;
        std::vector<std::int16_t> played;
        std::unique_ptr<WaveWriter> file;
        // The received timeline: frames from `written` on, not yet in the
        // file (empty: not come), and the newest frame's index and sequence
        // number.
        std::unique_ptr<ConcealingDecoder> decoder;
        std::vector<std::vector<std::uint8_t>> pending;
        std::int64_t written = 0;
        std::int64_t newest = -1;
        std::uint8_t newest_sequence = 0;
        std::uint32_t ticks = 0;
    };
    Output* FindOutput(const TalkerId& id);
    // Writes the frames older than keep frames behind the newest.
    void WriteReceived(Output& output, std::int64_t keep);

    Port m_ports[kLocalPorts];
    std::string m_recordFolder;
    std::vector<std::unique_ptr<Output>> m_outputs;
};

}  // namespace platform::voice
