/*
 * Decodes a talker's frames and fills gaps by decoding the last one that came again at a falling
 * gain; Decode resets the gap count and gain that Conceal advances.
 */
#include "platform/voice/ConcealingDecoder.h"

#include <algorithm>
#include <cmath>

namespace platform::voice {

void ConcealingDecoder::Decode(const std::uint8_t (&bytes)[Codec2Frames::kBytes],
                               std::int16_t (&samples)[kFrameSamples])
{
    m_codec.Decode(bytes, samples);
    std::copy(bytes, bytes + Codec2Frames::kBytes, m_last);
    m_hasLast = true;
    m_missing = 0;
    m_gain = 1.0f;
}

bool ConcealingDecoder::Conceal(std::int16_t (&samples)[kFrameSamples])
{
    ++m_missing;
    if (!m_hasLast || m_missing > kFrames) {
        std::fill(samples, samples + kFrameSamples, std::int16_t{0});
        return false;
    }
    m_codec.Decode(m_last, samples);
    // The gain compounds, so the third missing frame in a row plays at 0.9 * 0.9 * 0.9 = 0.729 of
    // its decoded level.
    m_gain *= kFade;
    for (std::int16_t& s : samples) {
        s = static_cast<std::int16_t>(std::lround(s * m_gain));
    }
    return true;
}

}  // namespace platform::voice
