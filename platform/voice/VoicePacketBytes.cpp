/*
 * Packs and unpacks the ten-byte voice packet and measures a frame's loudness. Write and Read
 * mirror each other's offsets and bit split, so a change to one needs the same change in the
 * other.
 */
#include "platform/voice/VoicePacketBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::voice {

void VoicePacketBytes::Write(std::uint8_t (&out)[kPacketBytes]) const
{
    out[0] = sequence;
    // The mask keeps a level above 127 from setting the start bit.
    out[1] = static_cast<std::uint8_t>((level & kLevelMask) | (spurt_start ? kStartBit : 0));
    std::memcpy(out + 2, codec, kCodecBytes);
}

VoicePacketBytes VoicePacketBytes::Read(const std::uint8_t* data)
{
    VoicePacketBytes packet;
    packet.sequence = data[0];
    packet.level = data[1] & kLevelMask;
    packet.spurt_start = (data[1] & kStartBit) != 0;
    std::memcpy(packet.codec, data + 2, kCodecBytes);
    return packet;
}

std::uint8_t VoicePacketBytes::LevelOf(const std::int16_t* samples, std::uint32_t count)
{
    if (count == 0) {
        return 0;
    }
    double sum = 0.0;
    for (std::uint32_t i = 0; i < count; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    const double rms = std::sqrt(sum / count) / 32768.0;
    if (rms <= 0.0) {
        return 0;
    }
    const double db = 20.0 * std::log10(rms);
    // An RMS of -40 dB gives (-40 + 64) * 2 = 48; full scale would give 128 and is held to 127,
    // the most seven bits carry.
    return static_cast<std::uint8_t>(std::clamp((db + 64.0) * 2.0, 0.0, 127.0));
}

}  // namespace platform::voice
