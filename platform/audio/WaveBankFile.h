#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A wave bank of our audio engine: named 16-bit PCM waves. The same form
// serves the banks streamed from disk (".xwb": only the header is read at
// load, a wave's samples when a cue plays it) and those held in memory
// ("_im.xwb").
//
// Little-endian: "QWBK", u32 version 1, u8 name length, the name, u32 wave
// count, then per wave {u32 sample rate, u16 channels (1 or 2), u16 bits per
// sample (16), u32 data offset from the start of the file, u32 data size in
// bytes (whole frames)}; the sample data follows the table.
class WaveBankFile {
public:
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint32_t kMaxWaves = 65535;
    static constexpr std::uint32_t kMinRate = 1000;
    static constexpr std::uint32_t kMaxRate = 192000;
    // Bytes before the name.
    static constexpr std::size_t kPrefixSize = 9;
    static constexpr std::size_t kEntrySize = 16;

    struct sWave {
        std::uint32_t sample_rate = 22050;
        std::uint16_t channels = 1;
        std::uint32_t data_offset = 0;
        std::uint32_t data_size = 0;

        std::uint32_t Frames() const { return data_size / (2u * channels); }
    };

    std::string name;
    std::vector<sWave> waves;

    // Reads the header from the first bytes of a file of fileSize bytes
    // (data holds at least the header; the samples may be missing). False,
    // with the reason in error, for anything out of bounds or of range.
    bool ParseHeader(const void* data, std::size_t size, std::uint64_t fileSize, std::string& error);
    // The header's size once the prefix and the name length are known, for
    // readers that fetch it in steps: prefix (kPrefixSize bytes), then the
    // name and the wave count, then the table.
    static bool HeaderSizeFromPrefix(const void* prefix, std::size_t& nameAndCount);

    // A whole bank from waves of samples (interleaved when stereo).
    struct sSource {
        std::uint32_t sample_rate = 22050;
        std::uint16_t channels = 1;
        std::vector<std::int16_t> samples;
    };
    static std::vector<std::uint8_t> Write(const std::string& name, const std::vector<sSource>& waves);
};

} // namespace platform
