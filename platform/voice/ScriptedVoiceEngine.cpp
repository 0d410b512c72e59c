/*
 * Feeds captured speech to the engine on the game clock and keeps what remote talkers say along
 * two separate paths. Received places packets on a timeline by sequence number and WriteReceived
 * decodes them in order into the WAV file, while Play keeps in memory the samples of the engine's
 * own playback. Both paths share one Output per talker, which outlives the talker's registration.
 * It has its own decoder because the two paths meet frames at different times and decoder state
 * depends on their order.
 */
#include "platform/voice/ScriptedVoiceEngine.h"

#include "platform/settings/PlatformSettings.h"
#include "platform/voice/VoicePacketBytes.h"

#include <algorithm>
#include <cstdio>

namespace platform::voice {

namespace {

// Played frames kept in memory per talker at most (ten minutes).
constexpr std::size_t kMaxKept = 600u * kSampleRate;
// Received frames wait this long for late ones before they are written.
constexpr std::int64_t kWaitFrames = 50;

}  // namespace

std::unique_ptr<ScriptedVoiceEngine> ScriptedVoiceEngine::Create(const EngineParameters& parameters,
                                                                 std::string& error)
{
    std::unique_ptr<ScriptedVoiceEngine> engine(new ScriptedVoiceEngine(parameters));
    for (std::uint32_t port = 0; port < kLocalPorts; ++port) {
        const std::string path = PortValue("voice-capture-file", port);
        if (path.empty()) {
            continue;
        }
        std::uint32_t rate = kSampleRate;
        std::vector<std::int16_t> samples;
        if (!ReadMonoWave(path, rate, samples, error)) {
            return nullptr;
        }
        engine->SetCapture(port, std::move(samples));
    }
    engine->m_recordFolder = PlatformSettings::Instance().Get("voice-record-dir", "");
    return engine;
}

// Received holds back the newest frames for late packets; keep 0 writes them here, since no later
// packet will push them out.
ScriptedVoiceEngine::~ScriptedVoiceEngine()
{
    for (auto& output : m_outputs) {
        if (output->file) {
            WriteReceived(*output, 0);
        }
    }
}

// Starts the port's capture over: with start back at -1, the next Capture call sets the clock
// again. A port out of range is ignored.
void ScriptedVoiceEngine::SetCapture(std::uint32_t port, std::vector<std::int16_t> samples)
{
    if (port < kLocalPorts) {
        m_ports[port].has_file = true;
        m_ports[port].samples = std::move(samples);
        m_ports[port].taken = 0;
        m_ports[port].start = -1.0;
    }
}

// has_file is not cleared when the samples run out, so a port stays plugged after its file has
// ended.
std::uint32_t ScriptedVoiceEngine::PollCommunicators()
{
    std::uint32_t plugged = 0;
    for (std::uint32_t port = 0; port < kLocalPorts; ++port) {
        plugged |= m_ports[port].has_file ? 1u << port : 0;
    }
    return plugged;
}

std::uint32_t ScriptedVoiceEngine::Capture(std::uint32_t port, std::int16_t* out, std::uint32_t max)
{
    Port& p = m_ports[port];
    if (!p.has_file) {
        return 0;
    }
    // The file plays from the first time the port is read, at game time.
    if (p.start < 0.0) {
        p.start = Now();
    }
    // The target is counted from the start, not added up per call, so rounding errors do not build
    // up: 0.02 s in, 0.02 * 8000 + 0.5 truncates to 160 samples. The very first read gives none.
    const double due = (Now() - p.start) * kSampleRate + 0.5;
    const std::size_t reached = std::min(static_cast<std::size_t>(due), p.samples.size());
    const std::size_t n = std::min<std::size_t>(reached > p.taken ? reached - p.taken : 0, max);
    std::copy(p.samples.begin() + static_cast<std::ptrdiff_t>(p.taken),
              p.samples.begin() + static_cast<std::ptrdiff_t>(p.taken + n), out);
    p.taken += n;
    if (n > 0 && p.taken == p.samples.size()) {
        // Runs that wait for the whole file read this.
        std::fprintf(stderr, "voice: the capture of port %u ended\n", static_cast<unsigned>(port));
    }
    return static_cast<std::uint32_t>(n);
}

ScriptedVoiceEngine::Output* ScriptedVoiceEngine::FindOutput(const TalkerId& id)
{
    for (auto& output : m_outputs) {
        if (output->id == id) {
            return output.get();
        }
    }
    return nullptr;
}

// The folder is looked at only here, so SetRecordFolder affects talkers added afterwards. When the
// file cannot be opened, Received ignores the talker's packets, while Play still keeps its
// samples.
void ScriptedVoiceEngine::TalkerAdded(const TalkerId& id)
{
    if (FindOutput(id) != nullptr) {
        return; // registered again: its file goes on
    }
    auto output = std::make_unique<Output>();
    output->id = id;
    output->decoder = std::make_unique<ConcealingDecoder>();
    if (!m_recordFolder.empty()) {
        const std::string path = m_recordFolder + "/talker-" + std::to_string(id.console) + "-" +
                                 std::to_string(id.port) + ".wav";
        std::string error;
        output->file = std::make_unique<WaveWriter>();
        if (!output->file->Open(path, kSampleRate, error)) {
            std::fprintf(stderr, "voice: %s\n", error.c_str());
            output->file.reset();
        }
    }
    m_outputs.push_back(std::move(output));
}

// Writes out what waits but keeps the Output, so GetPlayed still answers and a talker registered
// again continues on the same timeline.
void ScriptedVoiceEngine::TalkerRemoved(const TalkerId& id)
{
    if (Output* output = FindOutput(id); output != nullptr && output->file) {
        WriteReceived(*output, 0);
        output->file->Flush();
    }
}

void ScriptedVoiceEngine::Received(const TalkerId& id, const std::uint8_t* data)
{
    Output* output = FindOutput(id);
    if (output == nullptr || !output->file || !output->decoder->IsValid()) {
        return;
    }
    const VoicePacketBytes packet = VoicePacketBytes::Read(data);
    // The first packet becomes frame 0 and later ones are placed relative to the newest: with
    // frame 100 at sequence 40, sequence 43 becomes frame 103 and sequence 38 frame 98.
    const std::int64_t index =
        output->newest < 0 ? 0 : output->newest + SequenceDistance(packet.sequence, output->newest_sequence);
    if (index < output->written) {
        return; // written already, or a duplicate of a written frame
    }
    const std::size_t slot = static_cast<std::size_t>(index - output->written);
    if (slot >= 64 * kWaitFrames) {
        return; // no sense in it: far beyond what waits
    }
    if (output->pending.size() <= slot) {
        // Slots skipped by the resize stay empty, which marks frames that have not come; a late
        // packet can still fill one until WriteReceived passes it.
        output->pending.resize(slot + 1);
    }
    if (output->pending[slot].empty()) {
        output->pending[slot].assign(packet.codec, packet.codec + VoicePacketBytes::kCodecBytes);
    }
    if (index > output->newest) {
        output->newest = index;
        output->newest_sequence = packet.sequence;
    }
    WriteReceived(*output, kWaitFrames);
}

// Needs an open file. With newest 120 and keep 50, frames up to 70 are written and 71 to 120 wait;
// keep 0 writes everything up to the newest.
void ScriptedVoiceEngine::WriteReceived(Output& output, std::int64_t keep)
{
    std::size_t count = 0;
    while (count < output.pending.size() &&
           output.written + static_cast<std::int64_t>(count) < output.newest + 1 - keep) {
        const std::vector<std::uint8_t>& packet = output.pending[count];
        std::int16_t samples[kFrameSamples];
        if (packet.empty()) {
            // The result is not needed: silence is written too, so the file keeps its timing.
            output.decoder->Conceal(samples);
        } else {
            std::uint8_t bytes[Codec2Frames::kBytes];
            std::copy(packet.begin(), packet.end(), bytes);
            output.decoder->Decode(bytes, samples);
        }
        output.file->Write(samples, kFrameSamples);
        ++count;
    }
    output.pending.erase(output.pending.begin(), output.pending.begin() + static_cast<std::ptrdiff_t>(count));
    output.written += static_cast<std::int64_t>(count);
}

// The file's samples come from Received, not from here. Once kMaxKept is reached, new frames are
// left out and the earliest stay.
void ScriptedVoiceEngine::Play(const TalkerId& id, const std::int16_t (&samples)[kFrameSamples], bool)
{
    Output* output = FindOutput(id);
    if (output == nullptr) {
        return;
    }
    if (output->played.size() < kMaxKept) {
        output->played.insert(output->played.end(), samples, samples + kFrameSamples);
    }
    // Kept readable every half second, for a program ended by a signal.
    if (output->file && ++output->ticks % 25 == 0) {
        output->file->Flush();
    }
}

// Null for a talker never added. Outputs are held by pointer, so the vector's address survives
// other talkers being added, but Play goes on appending to it.
const std::vector<std::int16_t>* ScriptedVoiceEngine::GetPlayed(const TalkerId& id) const
{
    for (const auto& output : m_outputs) {
        if (output->id == id) {
            return &output->played;
        }
    }
    return nullptr;
}

}  // namespace platform::voice
