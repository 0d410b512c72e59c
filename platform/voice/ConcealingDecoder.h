#pragma once

#include "platform/voice/Codec2Frames.h"
#include "platform/voice/VoiceTypes.h"

#include <cstdint>

namespace platform::voice {

// One remote talker's decoder, frame by frame in sequence order, that also
// fills the frames that never came. Voice travels in sends of up to 0.2 s,
// so a lost datagram takes ten frames at once: a missing frame is the last
// frame that came, decoded again (the decoder's state runs on, so the sound
// does not click), fading by kFade a frame, for up to kFrames frames in a
// row (a lost send, with room for jitter); a longer gap is silence (the
// talker stopped, or the link is gone).
class ConcealingDecoder {
public:
    static constexpr std::uint32_t kFrames = 12;
    static constexpr float kFade = 0.9f;

    // False when Codec2 could not make its state.
    bool IsValid() const { return m_codec.IsValid(); }
    // A frame that came.
    void Decode(const std::uint8_t (&bytes)[Codec2Frames::kBytes], std::int16_t (&samples)[kFrameSamples]);
    // A frame that did not; false when it is silence.
    bool Conceal(std::int16_t (&samples)[kFrameSamples]);
    // Missing frames since the last that came.
    std::uint32_t GetMissing() const { return m_missing; }

private:
    Codec2Frames m_codec;
    std::uint8_t m_last[Codec2Frames::kBytes] = {};
    bool m_hasLast = false;
    std::uint32_t m_missing = 0;
    float m_gain = 1.0f;
};

}  // namespace platform::voice
