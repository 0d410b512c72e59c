#pragma once

#include "platform/voice/Codec2Frames.h"
#include "platform/voice/ConcealingDecoder.h"
#include "platform/voice/JitterBuffer.h"
#include "platform/voice/VoiceMaskChain.h"
#include "platform/voice/VoiceTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::voice {

// The console's voice engine as the online service manager drives it:
// local talkers 0-3 whose capture is masked, gated and encoded into 10-byte
// packets handed to the callback; remote talkers whose packets wait in a
// jitter buffer and play at the priority set for each local port (port 4 =
// the speakers). Processing runs on the caller's thread, from Process, which
// also reports communicators plugged and pulled. Releasing is destroying.
//
// The backends give the devices: capture for the ports with a
// communicator, and where each remote talker's decoded frames go.
class Engine {
public:
    // Processing modes (the platform's ids; the engine records them).
    static constexpr std::uint32_t kModeLoopback = 1;
    static constexpr std::uint32_t kModeTalker = 2;

    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    virtual const char* GetBackendName() const = 0;

    Code EnableProcessingMode(std::uint32_t mode);
    void SetCallback(Callback* callback) { m_callback = callback; }
    Code RegisterLocalTalker(std::uint32_t port);
    Code SetLocalTalkerMode(std::uint32_t port, std::uint32_t mode);
    Code RegisterRemoteTalker(const TalkerId& id);
    Code UnregisterRemoteTalker(const TalkerId& id);
    // port 0-3 or kSpeakers; kNever is never heard.
    Code SetPlaybackPriority(const TalkerId& id, std::uint32_t port, std::uint32_t priority);
    // kNever for an unknown talker or port.
    std::uint32_t GetPlaybackPriority(const TalkerId& id, std::uint32_t port) const;
    Code SubmitRemoteData(const TalkerId& id, const std::uint8_t* data, std::uint32_t size);
    // A packet with its level above the gate in the last 200 ms.
    bool IsRemoteTalking(const TalkerId& id) const;
    // The port's capture gate is open.
    bool IsLocalTalking(std::uint32_t port) const;
    Code SetVoiceMask(std::uint32_t port, const MaskParameters& mask);
    Code SetSetting(std::uint32_t value);
    // The periodic processing: seconds of game time since the last call.
    void Process(float seconds);

    std::uint32_t GetRemoteTalkerCount() const { return static_cast<std::uint32_t>(m_remotes.size()); }
    bool HasCommunicator(std::uint32_t port) const { return port < kLocalPorts && m_plugged[port]; }

protected:
    explicit Engine(const EngineParameters& parameters);

    // The ports with a communicator now, one bit a port (polled each Process;
    // a backend polls its devices as often as it likes).
    virtual std::uint32_t PollCommunicators() = 0;
    // Up to max captured samples of the port, 8 kHz mono, as many as are
    // there; 0 when none.
    virtual std::uint32_t Capture(std::uint32_t port, std::int16_t* out, std::uint32_t max) = 0;
    // One 20 ms frame of a remote talker (silence included) and whether any
    // local port or the speakers hear it.
    virtual void Play(const TalkerId& id, const std::int16_t (&samples)[kFrameSamples], bool audible) = 0;
    // A packet submitted for a registered talker, as it came.
    virtual void Received(const TalkerId& id, const std::uint8_t* data) {}
    virtual void TalkerAdded(const TalkerId& id) {}
    virtual void TalkerRemoved(const TalkerId& id) {}
    // Game time so far.
    double Now() const { return m_time; }
    const EngineParameters& Parameters() const { return m_parameters; }

private:
    struct Local {
        bool registered = false;
        std::uint32_t mode = 0;
        VoiceMaskChain mask;
        Codec2Frames codec;
        std::vector<std::int16_t> pending;
        std::uint8_t sequence = 0;
        std::uint32_t hang = 0;
        bool open = false;
    };
    struct Remote {
        TalkerId id;
        std::uint32_t priority[kLocalPorts + 1] = {kNever, kNever, kNever, kNever, kNever};
        JitterBuffer buffer;
        ConcealingDecoder decoder;
        double loud_until = -1.0;
    };
    Remote* Find(const TalkerId& id);
    const Remote* Find(const TalkerId& id) const;
    void PollPlugs();
    void CaptureFrames(std::uint32_t port, Local& local);
    void PlayTick(Remote& remote);

    EngineParameters m_parameters;
    Callback* m_callback = nullptr;
    std::uint32_t m_modes = 0;
    std::uint32_t m_setting = 0;
    Local m_locals[kLocalPorts];
    std::vector<std::unique_ptr<Remote>> m_remotes;
    bool m_plugged[kLocalPorts] = {};
    // Ports a pad script plugged or pulled, and which of them it plugged.
    std::uint32_t m_scripted = 0;
    std::uint32_t m_scriptedPlugged = 0;
    double m_time = 0.0;
    double m_playClock = 0.0;
};

// The backends: "scripted" (capture from WAV files, each remote talker
// written to a WAV), "openal" (the devices; only in programs that link the
// device backends), "none" (no voice: creation fails). The setting "voice"
// names the one to use ("none" by default).
std::unique_ptr<Engine> CreateEngine(const EngineParameters& parameters, Code& code, std::string& error);
std::unique_ptr<Engine> CreateEngine(const std::string& backend, const EngineParameters& parameters, Code& code,
                                     std::string& error);

// The OpenAL backend's maker, filled in by the device backends.
using EngineMaker = std::unique_ptr<Engine> (*)(const EngineParameters& parameters, std::string& error);
void SetOpenAlEngineMaker(EngineMaker maker);

// "openal", "scripted" or "none".
bool IsVoiceBackendName(const std::string& name);

// The ports that have a communicator (bit N for port N), by the setting
// "voice": the openal backend's ports whose capture device opens now, the
// scripted backend's ports with a capture file; none otherwise.
std::uint32_t CommunicatorPorts();
using CommunicatorProbe = std::uint32_t (*)();
void SetOpenAlCommunicatorProbe(CommunicatorProbe probe);

// "N=VALUE[,N=VALUE]..." of a per-port setting: the port's value, or "".
std::string PortValue(const std::string& setting, std::uint32_t port);

}  // namespace platform::voice
