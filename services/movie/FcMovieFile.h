#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The movie format of our movie library (".xmv" on the disc): frames of
// 32-bit A8R8G8B8 pixels kept as runs of one colour, shown at a fixed rate,
// and the movie's sound as 16-bit PCM streams.
//
// Little-endian: "QMOV", u32 version 1, u16 width, u16 height (1 to 1024
// each), u32 frame rate in thousandths of a frame a second (1 to 240000),
// u32 frame count (at most 100000), u8 audio stream count (at most 4); per
// stream: u32 sample rate, u16 channels (1 or 2), u32 data size in bytes
// (whole frames), the samples; then the frames, each a u32 run count and
// that many runs {u16 length (at least 1), u32 colour}, whose lengths add
// up to width x height, rows from the top.
class FcMovieFile {
public:
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint32_t kMaxSide = 1024;
    static constexpr std::uint32_t kMaxRate = 240000;
    static constexpr std::uint32_t kMaxFrames = 100000;
    static constexpr std::uint32_t kMaxAudioStreams = 4;
    static constexpr std::size_t kRunSize = 6;

    struct sAudioStream {
        std::uint32_t sample_rate = 22050;
        std::uint16_t channels = 1;
        std::vector<std::int16_t> samples;
    };
    struct sRun {
        std::uint16_t length = 0;
        std::uint32_t colour = 0;
    };

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rate_millihertz = 25000;
    std::vector<sAudioStream> audio;
    // Where each frame's run count lies in the bytes read.
    std::vector<std::uint32_t> frame_offsets;

    // Reads the header, the audio and where each frame lies; a frame's runs
    // are checked when it is decoded (DecodeFrame). False with the reason in
    // error for anything out of bounds or of range.
    bool Parse(const std::uint8_t* data, std::size_t size, std::string& error);
    std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(frame_offsets.size()); }
    // Paints frame index of the parsed bytes into rows of pitch bytes;
    // false when its runs do not cover the picture exactly (nothing is
    // painted past the picture).
    bool DecodeFrame(const std::uint8_t* data, std::size_t size, std::uint32_t index, std::uint8_t* pixels,
                     std::uint32_t pitch) const;

    // A movie from pictures of width x height colours each.
    static std::vector<std::uint8_t> Write(std::uint32_t width, std::uint32_t height, std::uint32_t rateMillihertz,
                                           const std::vector<std::vector<std::uint32_t>>& pictures,
                                           const std::vector<sAudioStream>& audio);
};
