/*
 * Reads and writes movies made of a header, 16-bit audio streams and frames packed as runs of one
 * colour. Parse checks the layout, copies the audio out and notes only where each frame begins;
 * DecodeFrame goes back to such an offset and unpacks the runs, so it needs the same bytes that
 * Parse was given. Whether the runs fill the picture is first seen there. Write puts out the
 * fields in the order in which Parse reads them, so the two must change together.
 */
#include "services/movie/FcMovieFile.h"

#include "platform/files/ByteReader.h"
#include "platform/files/ByteWriter.h"

namespace {

// Four characters without a closing zero, which is why the length is given wherever it is used.
constexpr char kMagic[4] = {'Q', 'M', 'O', 'V'};

} // namespace

bool FcMovieFile::Parse(const std::uint8_t* data, std::size_t size, std::string& error)
{
    // Emptied so that a second Parse does not add to the first one's lists. They are empty after a
    // failure too, though the size and rate may already be those of the refused file.
    audio.clear();
    frame_offsets.clear();
    platform::ByteReader in(data, size);
    if (in.Text(4) != std::string(kMagic, 4)) {
        error = "not a movie (no \"QMOV\")";
        return false;
    }
    const std::uint32_t version = in.U32();
    width = in.U16();
    height = in.U16();
    rate_millihertz = in.U32();
    const std::uint32_t frames = in.U32();
    const std::uint8_t streams = in.U8();
    // One test covers the six reads above; with the four letters the header takes 21 bytes.
    if (in.Failed()) {
        error = "the movie's header is cut short";
        return false;
    }
    if (version != kVersion) {
        error = "movie version " + std::to_string(version) + " (1 is read)";
        return false;
    }
    // DecodeFrame divides by the width, so 0 must not get past here.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        error = "picture size " + std::to_string(width) + " x " + std::to_string(height) + " out of range";
        return false;
    }
    // The decoder divides by the rate when it rewinds a looping film.
    if (rate_millihertz == 0 || rate_millihertz > kMaxRate) {
        error = "frame rate out of range";
        return false;
    }
    if (frames > kMaxFrames || streams > kMaxAudioStreams) {
        error = "frame or audio stream count out of range";
        return false;
    }
    for (std::uint8_t s = 0; s < streams; ++s) {
        sAudioStream stream;
        stream.sample_rate = in.U32();
        stream.channels = in.U16();
        const std::uint32_t bytes = in.U32();
        // The channel count is tested before the remainder is taken, as 0 would divide by zero.
        // The length must hold whole samples for each channel, so a multiple of 4 bytes for two
        // channels, and must lie within the data before memory is taken for it.
        if (in.Failed() || stream.sample_rate < 1000 || stream.sample_rate > 192000 ||
            (stream.channels != 1 && stream.channels != 2) || bytes % (2u * stream.channels) != 0 ||
            !in.Has(bytes)) {
            error = "audio stream " + std::to_string(s) + " is bad or cut short";
            audio.clear();
            return false;
        }
        const std::uint8_t* samples = in.Bytes(bytes);
        stream.samples.resize(bytes / 2);
        for (std::size_t i = 0; i < stream.samples.size(); ++i) {
            // Low byte first on any machine: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
            stream.samples[i] =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(samples[2 * i] | (samples[2 * i + 1] << 8)));
        }
        audio.push_back(std::move(stream));
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        // Noted before the run count is read, because DecodeFrame starts by reading that count
        // again.
        const std::size_t at = in.Position();
        const std::uint32_t runs = in.U32();
        // Divides what remains instead of multiplying the run count, which could overflow.
        if (in.Failed() || runs > in.Remaining() / kRunSize) {
            error = "frame " + std::to_string(f) + " lies beyond the data";
            audio.clear();
            frame_offsets.clear();
            return false;
        }
        in.Bytes(static_cast<std::size_t>(runs) * kRunSize);
        frame_offsets.push_back(static_cast<std::uint32_t>(at));
    }
    if (in.Remaining() != 0) {
        error = std::to_string(in.Remaining()) + " bytes after the last frame";
        audio.clear();
        frame_offsets.clear();
        return false;
    }
    return true;
}

bool FcMovieFile::DecodeFrame(const std::uint8_t* data, std::size_t size, std::uint32_t index, std::uint8_t* pixels,
                              std::uint32_t pitch) const
{
    // The pitch may exceed the row; bytes past the row's end are left as they were.
    if (index >= frame_offsets.size() || pitch < width * 4) {
        return false;
    }
    platform::ByteReader in(data, size);
    in.Seek(frame_offsets[index]);
    const std::uint32_t runs = in.U32();
    const std::uint64_t total = static_cast<std::uint64_t>(width) * height;
    std::uint64_t painted = 0;
    for (std::uint32_t r = 0; r < runs && in.Ok(); ++r) {
        const std::uint16_t length = in.U16();
        const std::uint32_t colour = in.U32();
        // Tested before painting, so no run writes past the picture. Runs painted earlier stay in
        // the surface when this fails.
        if (length == 0 || painted + length > total) {
            return false;
        }
        for (std::uint32_t i = 0; i < length; ++i, ++painted) {
            // A run goes on across row ends: at width 4, six pixels from pixel 2 fill the last two
            // of row 0 and all of row 1.
            const std::uint64_t x = painted % width;
            const std::uint64_t y = painted / width;
            std::uint8_t* p = pixels + y * pitch + x * 4;
            // A8R8G8B8 in memory: blue, green, red, alpha.
            p[0] = static_cast<std::uint8_t>(colour);
            p[1] = static_cast<std::uint8_t>(colour >> 8);
            p[2] = static_cast<std::uint8_t>(colour >> 16);
            p[3] = static_cast<std::uint8_t>(colour >> 24);
        }
    }
    // Too few pixels fail as well: the runs must cover the picture exactly.
    return in.Ok() && painted == total;
}

// Checks nothing: sizes and counts must be in the ranges Parse accepts, and each picture must hold
// width x height pixels, or DecodeFrame refuses it.
std::vector<std::uint8_t> FcMovieFile::Write(std::uint32_t width, std::uint32_t height, std::uint32_t rateMillihertz,
                                             const std::vector<std::vector<std::uint32_t>>& pictures,
                                             const std::vector<sAudioStream>& audio)
{
    platform::ByteWriter out;
    out.Bytes(kMagic, 4);
    out.U32(kVersion);
    out.U16(static_cast<std::uint16_t>(width));
    out.U16(static_cast<std::uint16_t>(height));
    out.U32(rateMillihertz);
    out.U32(static_cast<std::uint32_t>(pictures.size()));
    out.U8(static_cast<std::uint8_t>(audio.size()));
    for (const sAudioStream& stream : audio) {
        out.U32(stream.sample_rate);
        out.U16(stream.channels);
        out.U32(static_cast<std::uint32_t>(stream.samples.size() * 2));
        for (std::int16_t s : stream.samples) {
            out.U16(static_cast<std::uint16_t>(s));
        }
    }
    for (const std::vector<std::uint32_t>& picture : pictures) {
        // The number of runs is known only after packing, so a 0 holds its place until it is
        // patched below.
        const std::size_t countAt = out.Size();
        out.U32(0);
        std::uint32_t runs = 0;
        for (std::size_t i = 0; i < picture.size();) {
            std::size_t j = i + 1;
            // A run's length is stored in 16 bits: 70000 equal pixels become runs of 65535 and
            // 4465. Starting j one past i keeps each run at least one long, as DecodeFrame
            // requires.
            while (j < picture.size() && picture[j] == picture[i] && j - i < 0xFFFF) {
                ++j;
            }
            out.U16(static_cast<std::uint16_t>(j - i));
            out.U32(picture[i]);
            ++runs;
            i = j;
        }
        out.PatchU32(countAt, runs);
    }
    return out.Take();
}
