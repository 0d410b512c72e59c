#pragma once

#include <cstdint>

namespace platform::voice {

// The game's result codes (negative = failure).
using Code = std::int32_t;
constexpr Code kOk = 0;
constexpr Code kFailure = static_cast<Code>(0x80004005);
constexpr Code kOutOfMemory = static_cast<Code>(0x8007000E);
constexpr Code kBadArgument = static_cast<Code>(0x80070057);

constexpr std::uint32_t kLocalPorts = 4;
// The playback "port" of the television speakers.
constexpr std::uint32_t kSpeakers = 4;
constexpr std::uint32_t kMaxRemoteTalkers = 28;
// A priority that is never heard.
constexpr std::uint32_t kNever = 0xFFFFFFFFu;
// What the engine hands over and takes for one 20 ms frame.
constexpr std::uint32_t kPacketBytes = 10;
constexpr std::uint32_t kSampleRate = 8000;
constexpr std::uint32_t kFrameSamples = 160;
constexpr float kFrameSeconds = 0.02f;

// A remote talker: the remote controller port, the remote console number,
// and a third word (guest bits; 0 today).
struct TalkerId {
    std::uint32_t port = 0;
    std::uint32_t console = 0;
    std::uint32_t extra = 0;
    bool operator==(const TalkerId&) const = default;
};

// The engine's parameter record: nine 32-bit words in the platform's order,
// the fifth the sound device's audio object.
struct EngineParameters {
    std::uint32_t max_remote_talkers = kMaxRemoteTalkers;
    std::uint32_t local_talkers = kLocalPorts;
    std::uint32_t word2 = 8;
    std::uint32_t word3 = 0;
    void* audio = nullptr;
    std::uint32_t word5 = 8;
    std::uint32_t word6 = 40;
    std::uint32_t word7 = 0;
    std::uint32_t word8 = 0;
};

// A voice mask's four parameters, -1 switching one off: p0 pitch, p1 ring
// modulation, p2 low-pass, p3 echo (VoiceMaskChain).
struct MaskParameters {
    float p[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
};

// What the engine calls from its processing, on the caller's thread.
class Callback {
public:
    virtual ~Callback() = default;
    // A local talker's packet is ready (size kPacketBytes).
    virtual void OnLocalChatData(std::uint32_t port, const std::uint8_t* data, std::uint32_t size) = 0;
    // event 0: a communicator was plugged into the port; 1: pulled out.
    virtual void OnCommunicator(std::uint32_t port, std::uint32_t event) = 0;
};

}  // namespace platform::voice
