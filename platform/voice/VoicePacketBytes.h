#pragma once

#include "platform/voice/VoiceTypes.h"

#include <cstdint>

namespace platform::voice {

// The 10 data bytes of a voice packet: byte 0 the sequence number
// (wrapping), byte 1 the level (bits 0-6) and the talk-spurt start (bit 7),
// bytes 2-9 one 20 ms Codec2 3200 frame.
struct VoicePacketBytes {
    static constexpr std::uint32_t kCodecBytes = 8;
    static constexpr std::uint8_t kStartBit = 0x80;
    static constexpr std::uint8_t kLevelMask = 0x7F;

    std::uint8_t sequence = 0;
    std::uint8_t level = 0;
    bool spurt_start = false;
    std::uint8_t codec[kCodecBytes] = {};

    void Write(std::uint8_t (&out)[kPacketBytes]) const;
    static VoicePacketBytes Read(const std::uint8_t* data);

    // The level byte of a frame's RMS: half-decibel steps from -64 dBFS.
    static std::uint8_t LevelOf(const std::int16_t* samples, std::uint32_t count);
    // Levels above this count as talking (-40 dBFS).
    static constexpr std::uint8_t kGateLevel = 48;
};

// How far sequence number a lies after b (negative: before), modulo 256.
inline int SequenceDistance(std::uint8_t a, std::uint8_t b)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(a - b));
}

}  // namespace platform::voice
