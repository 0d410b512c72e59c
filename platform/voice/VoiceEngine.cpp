/*
 * Runs voice in both directions from Process, which advances the game clock, settles which ports
 * are plugged, turns captured samples into packets for the callback, and then plays remote talkers
 * in fixed ticks. SubmitRemoteData only queues packets between those calls; PlayTick later takes
 * them from each talker's jitter buffer through its decoder to the backend. The loudness test for
 * remote talkers uses the same clock, so it stands still when Process is not called. The functions
 * at the end choose a backend by name and read its per-port settings.
 */
#include "platform/voice/VoiceEngine.h"

#include "platform/input/CommunicatorPlugs.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/voice/ScriptedVoiceEngine.h"
#include "platform/voice/VoicePacketBytes.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace platform::voice {

namespace {

// The capture gate stays open this long after the last loud frame.
constexpr std::uint32_t kHangFrames = 15;
// A remote talker counts as talking this long after a loud packet.
constexpr double kTalkingSeconds = 0.2;
// Capture samples held for a port at most (a stalled frame loop).
constexpr std::size_t kMaxPending = kSampleRate;

// Both pointers are constant-initialised to null, so a setter called during another file's static
// initialisation is not overwritten later.
EngineMaker s_openAlMaker = nullptr;
CommunicatorProbe s_openAlProbe = nullptr;

}  // namespace

Engine::Engine(const EngineParameters& parameters) : m_parameters(parameters) {}

// Talkers still registered get no TalkerRemoved here: the backend part is already destroyed, so a
// backend finishes its talkers in its own destructor.
Engine::~Engine() = default;

// Takes one mode per call and gathers them in m_modes; both ids combined (3) are refused.
Code Engine::EnableProcessingMode(std::uint32_t mode)
{
    if (mode != kModeLoopback && mode != kModeTalker) {
        return kBadArgument;
    }
    m_modes |= mode;
    return kOk;
}

// The port must fit both the fixed array and the count the engine was created with. Until this
// succeeds, Process does not capture from the port, even when it is plugged.
Code Engine::RegisterLocalTalker(std::uint32_t port)
{
    if (port >= kLocalPorts || port >= m_parameters.local_talkers) {
        return kBadArgument;
    }
    Local& local = m_locals[port];
    if (!local.codec.IsValid()) {
        return kOutOfMemory;
    }
    local.registered = true;
    return kOk;
}

Code Engine::SetLocalTalkerMode(std::uint32_t port, std::uint32_t mode)
{
    // Each bit of mode must have been enabled before: with m_modes 1, mode 3 is refused because 1
    // & 3 is 1. Mode 0 passes.
    if (port >= kLocalPorts || !m_locals[port].registered || (m_modes & mode) != mode) {
        return kBadArgument;
    }
    m_locals[port].mode = mode;
    return kOk;
}

Engine::Remote* Engine::Find(const TalkerId& id)
{
    for (auto& remote : m_remotes) {
        if (remote->id == id) {
            return remote.get();
        }
    }
    return nullptr;
}

const Engine::Remote* Engine::Find(const TalkerId& id) const
{
    return const_cast<Engine*>(this)->Find(id);
}

// Registering a known talker succeeds, even at the limit, and leaves its queued frames and
// priorities as they are.
Code Engine::RegisterRemoteTalker(const TalkerId& id)
{
    if (Find(id) != nullptr) {
        return kOk;
    }
    if (m_remotes.size() >= std::min(m_parameters.max_remote_talkers, kMaxRemoteTalkers)) {
        return kFailure;
    }
    auto remote = std::make_unique<Remote>();
    if (!remote->decoder.IsValid()) {
        return kOutOfMemory;
    }
    remote->id = id;
    m_remotes.push_back(std::move(remote));
    TalkerAdded(id);
    return kOk;
}

// Frames still in the jitter buffer are discarded unplayed, and the backend is told once the
// talker is gone from the list.
Code Engine::UnregisterRemoteTalker(const TalkerId& id)
{
    for (auto at = m_remotes.begin(); at != m_remotes.end(); ++at) {
        if ((*at)->id == id) {
            m_remotes.erase(at);
            TalkerRemoved(id);
            return kOk;
        }
    }
    return kBadArgument;
}

// The priority array has one entry more than the local ports, for the speakers, hence the test
// against kSpeakers. PlayTick only distinguishes kNever from other values.
Code Engine::SetPlaybackPriority(const TalkerId& id, std::uint32_t port, std::uint32_t priority)
{
    Remote* remote = Find(id);
    if (remote == nullptr || port > kSpeakers) {
        return kBadArgument;
    }
    remote->priority[port] = priority;
    return kOk;
}

std::uint32_t Engine::GetPlaybackPriority(const TalkerId& id, std::uint32_t port) const
{
    const Remote* remote = Find(id);
    return remote != nullptr && port <= kSpeakers ? remote->priority[port] : kNever;
}

Code Engine::SubmitRemoteData(const TalkerId& id, const std::uint8_t* data, std::uint32_t size)
{
    Remote* remote = Find(id);
    if (remote == nullptr || data == nullptr || size != kPacketBytes) {
        return kBadArgument;
    }
    remote->buffer.Push(data);
    // The backend gets the packet even if the jitter buffer dropped it as late or duplicate, so a
    // recording can use frames that playback could not.
    Received(id, data);
    if (VoicePacketBytes::Read(data).level > VoicePacketBytes::kGateLevel) {
        remote->loud_until = m_time + kTalkingSeconds;
    }
    return kOk;
}

// loud_until starts at -1 while the clock starts at 0, so a new talker is not talking before its
// first loud packet.
bool Engine::IsRemoteTalking(const TalkerId& id) const
{
    const Remote* remote = Find(id);
    return remote != nullptr && remote->loud_until >= m_time;
}

bool Engine::IsLocalTalking(std::uint32_t port) const
{
    return port < kLocalPorts && m_locals[port].open;
}

Code Engine::SetVoiceMask(std::uint32_t port, const MaskParameters& mask)
{
    if (port >= kLocalPorts) {
        return kBadArgument;
    }
    // The whole mask is checked before it is set, so a refused one leaves the old mask in force.
    // Exactly -1 is accepted although it lies below 0.
    for (float p : mask.p) {
        if (p != -1.0f && (p < 0.0f || p > 1.0f)) {
            return kBadArgument;
        }
    }
    m_locals[port].mask.Set(mask);
    return kOk;
}

Code Engine::SetSetting(std::uint32_t value)
{
    m_setting = value;
    return kOk;
}

void Engine::PollPlugs()
{
    std::uint32_t now = PollCommunicators();
    // A pad script's plug holds its port from then on, whatever the device.
    for (const CommunicatorPlug& plug : TakeCommunicatorPlugs()) {
        if (plug.port < kLocalPorts) {
            const std::uint32_t bit = 1u << plug.port;
            m_scripted |= bit;
            m_scriptedPlugged = plug.inserted ? (m_scriptedPlugged | bit) : (m_scriptedPlugged & ~bit);
        }
    }
    // Scripted ports take the script's state, the others the device's: with devices on ports 0 and
    // 1 (binary 0011) and port 0 pulled by a script, 0010 remains.
    now = (now & ~m_scripted) | (m_scriptedPlugged & m_scripted);
    for (std::uint32_t port = 0; port < kLocalPorts; ++port) {
        const bool plugged = (now & (1u << port)) != 0;
        if (plugged == m_plugged[port]) {
            continue;
        }
        // Stored before the callback, so HasCommunicator already gives the new state when called
        // from there.
        m_plugged[port] = plugged;
        if (!plugged) {
            // Samples from before the pull must not be sent after a new plug, and the closed gate
            // makes the next loud frame start a new spurt. The sequence number runs on.
            m_locals[port].pending.clear();
            m_locals[port].open = false;
            m_locals[port].hang = 0;
        }
        if (m_callback != nullptr) {
            m_callback->OnCommunicator(port, plugged ? 0 : 1);
        }
    }
}

// Reads until the backend has nothing left, so Capture must come to return 0 within one call.
// Whole frames are then masked, gated and encoded; a shorter rest waits for the next call: of 500
// samples, three frames use 480 and 20 stay.
void Engine::CaptureFrames(std::uint32_t port, Local& local)
{
    std::int16_t chunk[kFrameSamples * 4];
    for (;;) {
        const std::uint32_t got = Capture(port, chunk, kFrameSamples * 4);
        if (got == 0) {
            break;
        }
        local.pending.insert(local.pending.end(), chunk, chunk + std::min<std::uint32_t>(got, kFrameSamples * 4));
        // Keeps the newest samples, so after a stall the oldest speech is lost instead of delaying
        // what follows.
        if (local.pending.size() > kMaxPending) {
            local.pending.erase(local.pending.begin(),
                                local.pending.end() - static_cast<std::ptrdiff_t>(kMaxPending));
        }
    }
    std::size_t used = 0;
    while (local.pending.size() - used >= kFrameSamples) {
        std::int16_t frame[kFrameSamples];
        std::memcpy(frame, local.pending.data() + used, sizeof frame);
        used += kFrameSamples;
        // The mask comes before the level is measured, so the gate judges the voice as it will be
        // sent.
        local.mask.Process(frame, kFrameSamples);
        // Every captured frame takes a number, sent or not: a receiver
        // tells silence and loss from the gaps.
        const std::uint8_t sequence = local.sequence++;
        const std::uint8_t level = VoicePacketBytes::LevelOf(frame, kFrameSamples);
        const bool loud = level > VoicePacketBytes::kGateLevel;
        // Taken before the gate changes, so spurt_start marks only the frame that opens it.
        const bool wasOpen = local.open;
        if (loud) {
            local.open = true;
            local.hang = kHangFrames;
        } else if (local.hang > 0) {
            // The 15 quiet frames after the last loud one are still sent (hang goes from 15 to 0,
            // 300 ms); the sixteenth closes the gate, so word endings and short pauses are kept.
            --local.hang;
        } else {
            local.open = false;
        }
        if (!local.open) {
            continue;
        }
        VoicePacketBytes packet;
        packet.sequence = sequence;
        packet.level = level;
        packet.spurt_start = !wasOpen;
        local.codec.Encode(frame, packet.codec);
        std::uint8_t bytes[kPacketBytes];
        packet.Write(bytes);
        if (m_callback != nullptr) {
            m_callback->OnLocalChatData(port, bytes, kPacketBytes);
        }
    }
    local.pending.erase(local.pending.begin(), local.pending.begin() + static_cast<std::ptrdiff_t>(used));
}

// Calls Play on each tick, with zeros when idle, so the backend gets a steady stream. Decoding
// goes on even when nobody hears the talker, which keeps the decoder's state in step with its
// frames.
void Engine::PlayTick(Remote& remote)
{
    std::int16_t samples[kFrameSamples] = {};
    JitterBuffer::Packet packet;
    switch (remote.buffer.Pop(packet)) {
    case JitterBuffer::Tick::Frame:
        remote.decoder.Decode(VoicePacketBytes::Read(packet.data()).codec, samples);
        break;
    case JitterBuffer::Tick::Lost:
        remote.decoder.Conceal(samples);
        break;
    case JitterBuffer::Tick::Idle:
        break;
    }
    bool audible = false;
    for (std::uint32_t port = 0; port <= kSpeakers; ++port) {
        audible = audible || remote.priority[port] != kNever;
    }
    Play(remote.id, samples, audible);
}

// Plugs are polled before capture, so a port plugged now is read in the same call. With zero or
// negative seconds the clocks stand still, but polling and capture still run.
void Engine::Process(float seconds)
{
    if (seconds > 0.0f) {
        m_time += seconds;
        m_playClock += seconds;
    }
    PollPlugs();
    for (std::uint32_t port = 0; port < kLocalPorts; ++port) {
        Local& local = m_locals[port];
        if (local.registered && m_plugged[port]) {
            CaptureFrames(port, local);
        }
    }
    // A stalled loop plays at most a second at once.
    m_playClock = std::min(m_playClock, 1.0);
    // The rest carries over to the next call: 0.05 s plays two 20 ms ticks and leaves 0.01 s. All
    // talkers advance together within a tick.
    while (m_playClock >= kFrameSeconds) {
        m_playClock -= kFrameSeconds;
        for (auto& remote : m_remotes) {
            PlayTick(*remote);
        }
    }
}

void SetOpenAlEngineMaker(EngineMaker maker)
{
    s_openAlMaker = maker;
}

std::unique_ptr<Engine> CreateEngine(const EngineParameters& parameters, Code& code, std::string& error)
{
    return CreateEngine(PlatformSettings::Instance().Get("voice", "none"), parameters, code, error);
}

std::unique_ptr<Engine> CreateEngine(const std::string& backend, const EngineParameters& parameters, Code& code,
                                     std::string& error)
{
    std::unique_ptr<Engine> engine;
    // Failure is set before the first exit, so each path without an engine reports it; only a
    // created engine changes it to kOk.
    code = kFailure;
    if (parameters.local_talkers > kLocalPorts || parameters.max_remote_talkers > kMaxRemoteTalkers) {
        error = "more talkers than the engine holds";
        return nullptr;
    }
    if (backend == "scripted") {
        engine = ScriptedVoiceEngine::Create(parameters, error);
    } else if (backend == "openal") {
        if (s_openAlMaker == nullptr) {
            error = "this program has no OpenAL voice backend";
            return nullptr;
        }
        engine = s_openAlMaker(parameters, error);
    } else if (backend == "none") {
        error = "voice is off";
    } else {
        error = "no voice backend named \"" + backend + "\"";
    }
    if (engine) {
        code = kOk;
    }
    return engine;
}

// The names must match the branches of CreateEngine. "openal" counts as a name even when no maker
// is set.
bool IsVoiceBackendName(const std::string& name)
{
    return name == "openal" || name == "scripted" || name == "none";
}

void SetOpenAlCommunicatorProbe(CommunicatorProbe probe)
{
    s_openAlProbe = probe;
}

// Works from the settings and the probe without an engine, so plugs made by pad scripts are not
// included.
std::uint32_t CommunicatorPorts()
{
    const std::string backend = PlatformSettings::Instance().Get("voice", "none");
    std::uint32_t ports = 0;
    if (backend == "openal") {
        ports = s_openAlProbe != nullptr ? s_openAlProbe() : 0;
    } else if (backend == "scripted") {
        for (std::uint32_t port = 0; port < kLocalPorts; ++port) {
            ports |= PortValue("voice-capture-file", port).empty() ? 0 : 1u << port;
        }
    }
    return ports;
}

// The first matching entry wins: in "0=a.wav,1=b=c.wav", port 1 gives "b=c.wav". The equals sign
// must be the second character, so an entry with a space before its digit is skipped, and a value
// cannot contain a comma.
std::string PortValue(const std::string& setting, std::uint32_t port)
{
    const std::string value = PlatformSettings::Instance().Get(setting, "");
    std::istringstream entries(value);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        const std::size_t equals = entry.find('=');
        if (equals == 1 && entry[0] == static_cast<char>('0' + port)) {
            return entry.substr(2);
        }
    }
    return std::string();
}

}  // namespace platform::voice
