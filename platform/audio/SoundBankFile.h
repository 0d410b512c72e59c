#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A sound bank of our audio engine: named cues, each playing one wave of a
// wave bank that the sound bank names, with its category, loop flag, volume,
// pitch and the distance at which a positioned cue is heard at full volume.
// A cue may map named variables to its volume or pitch (a straight line
// between two points, held flat beyond them).
//
// Little-endian: "QSBK", u32 version 1; u8 wave bank count (1 or 2) and each
// bank's name (u8 length, bytes); u16 cue count; per cue: u8 name length
// (at least 1), name, u8 flags (bit 0 looping), u8 category, u8 wave bank
// (index into the names), u8 control count (at most 4), u32 wave index,
// f32 volume, f32 pitch, f32 full-volume distance, then per control: u8
// name length (at least 1), name, u8 parameter (0 volume, 1 pitch), f32 x0,
// y0, x1, y1.
class SoundBankFile {
public:
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint32_t kMaxWaveBanks = 2;
    static constexpr std::uint32_t kMaxControls = 4;
    static constexpr std::uint8_t kLooping = 0x01;

    enum class eParameter : std::uint8_t { kVolume = 0, kPitch = 1 };

    struct sControl {
        std::string variable;
        eParameter parameter = eParameter::kVolume;
        float x0 = 0.0f, y0 = 1.0f, x1 = 1.0f, y1 = 1.0f;

        // The line at x, flat beyond its ends.
        float Evaluate(float x) const;
    };
    struct sCue {
        std::string name;
        bool looping = false;
        std::uint8_t category = 0;
        std::uint8_t wave_bank = 0;
        std::uint32_t wave = 0;
        float volume = 1.0f;
        float pitch = 1.0f;
        float distance = 10.0f;
        std::vector<sControl> controls;
    };

    std::vector<std::string> wave_banks;
    std::vector<sCue> cues;

    // False, with the reason in error, for anything out of bounds or of
    // range (volume 0 to 16, pitch above 0 up to 16, distance above 0, all
    // finite).
    bool Parse(const void* data, std::size_t size, std::string& error);
    std::vector<std::uint8_t> Write() const;

    // The index of the first cue of that name; false when there is none.
    bool FindCue(const std::string& name, std::uint32_t& index) const;
};

} // namespace platform
