#pragma once

#include "platform/voice/VoiceTypes.h"

#include <cstdint>

struct CODEC2;

namespace platform::voice {

// One Codec2 3200 coder (a state for one direction of one talker): 160
// samples at 8 kHz <-> 8 bytes.
class Codec2Frames {
public:
    static constexpr std::uint32_t kBytes = 8;

    Codec2Frames();
    ~Codec2Frames();
    Codec2Frames(const Codec2Frames&) = delete;
    Codec2Frames& operator=(const Codec2Frames&) = delete;

    // False when Codec2 could not make its state.
    bool IsValid() const { return m_state != nullptr; }
    void Encode(const std::int16_t (&samples)[kFrameSamples], std::uint8_t (&bytes)[kBytes]);
    void Decode(const std::uint8_t (&bytes)[kBytes], std::int16_t (&samples)[kFrameSamples]);

private:
    CODEC2* m_state = nullptr;
};

}  // namespace platform::voice
