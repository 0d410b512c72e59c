#pragma once

#include "platform/voice/ConcealingDecoder.h"
#include "platform/voice/VoiceTypes.h"

#include <array>
#include <cstdint>
#include <deque>

namespace platform::voice {

// The frames of one remote talker waiting to be played, in sequence order.
// Playback starts once kTarget frames wait (or a short talk spurt has waited
// as long as that), then takes one frame per 20 ms tick; a missing frame is
// reported as lost. Frames come in sends of up to 0.2 s, so a buffer that
// runs dry waits for the next send, reporting each tick as lost for as long
// as the decoder hides a gap (kDryTicks), and plays that send from its first
// frame when it comes; after that, playback stops until the buffer fills
// again. Duplicates and frames older than the one due are dropped; a buffer
// holding more than kMax frames drops its oldest.
class JitterBuffer {
public:
    using Packet = std::array<std::uint8_t, kPacketBytes>;
    static constexpr std::uint32_t kTarget = 3;
    // One whole send (20 packets) may arrive at once, on top of the target.
    static constexpr std::uint32_t kMax = 24;
    static constexpr std::uint32_t kDryTicks = ConcealingDecoder::kFrames;

    enum class Tick { Frame, Lost, Idle };

    void Push(const std::uint8_t* data);
    // One 20 ms tick: the frame due (Frame), a gap (Lost), or nothing to play.
    Tick Pop(Packet& out);

    std::uint32_t Depth() const { return static_cast<std::uint32_t>(m_frames.size()); }
    bool IsPlaying() const { return m_playing; }
    std::uint32_t GetDropped() const { return m_dropped; }

private:
    std::deque<Packet> m_frames;
    bool m_playing = false;
    std::uint8_t m_next = 0;
    std::uint32_t m_waited = 0;
    // Ticks since the buffer ran dry while playing.
    std::uint32_t m_dry = 0;
    std::uint32_t m_dropped = 0;
};

}  // namespace platform::voice
