#include "platform/voice/Codec2Frames.h"

#include <codec2.h>

namespace platform::voice {

Codec2Frames::Codec2Frames()
{
    m_state = codec2_create(CODEC2_MODE_3200);
    // The packet holds exactly one frame of this size; another build of the
    // library with other sizes is refused rather than overrun.
    if (m_state != nullptr && (codec2_bytes_per_frame(m_state) != static_cast<int>(kBytes) ||
                               codec2_samples_per_frame(m_state) != static_cast<int>(kFrameSamples))) {
        codec2_destroy(m_state);
        m_state = nullptr;
    }
}

Codec2Frames::~Codec2Frames()
{
    if (m_state != nullptr) {
        codec2_destroy(m_state);
    }
}

void Codec2Frames::Encode(const std::int16_t (&samples)[kFrameSamples], std::uint8_t (&bytes)[kBytes])
{
    // Codec2 takes a non-const buffer but only reads it.
    std::int16_t copy[kFrameSamples];
    for (std::uint32_t i = 0; i < kFrameSamples; ++i) {
        copy[i] = samples[i];
    }
    codec2_encode(m_state, bytes, copy);
}

void Codec2Frames::Decode(const std::uint8_t (&bytes)[kBytes], std::int16_t (&samples)[kFrameSamples])
{
    codec2_decode(m_state, samples, bytes);
}

}  // namespace platform::voice
