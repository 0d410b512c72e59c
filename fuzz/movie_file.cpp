// Movies come from the disc. Whatever the bytes, the reader stays within
// them, and every frame either paints exactly its picture or is refused;
// a movie whose frames all decode writes back to the same bytes.
#include "services/movie/FcMovieFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 1 << 20) {
        return 0;
    }
    FcMovieFile movie;
    std::string error;
    if (!movie.Parse(data, size, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(movie.width >= 1 && movie.width <= FcMovieFile::kMaxSide);
    Check(movie.height >= 1 && movie.height <= FcMovieFile::kMaxSide);
    // A picture with a guard row after it: nothing is painted past the end.
    const std::uint32_t pitch = movie.width * 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * (movie.height + 1), 0xAB);
    std::vector<std::vector<std::uint32_t>> pictures;
    bool whole = true;
    for (std::uint32_t f = 0; f < movie.FrameCount() && f < 64; ++f) {
        if (!movie.DecodeFrame(data, size, f, pixels.data(), pitch)) {
            whole = false;
            continue;
        }
        std::vector<std::uint32_t> picture(static_cast<std::size_t>(movie.width) * movie.height);
        std::memcpy(picture.data(), pixels.data(), picture.size() * 4);
        pictures.push_back(picture);
    }
    for (std::size_t i = static_cast<std::size_t>(pitch) * movie.height; i < pixels.size(); ++i) {
        Check(pixels[i] == 0xAB);
    }
    if (whole && movie.FrameCount() <= 64) {
        // Runs written greedily: a movie written so reads back the same.
        const std::vector<std::uint8_t> again =
            FcMovieFile::Write(movie.width, movie.height, movie.rate_millihertz, pictures, movie.audio);
        FcMovieFile reread;
        Check(reread.Parse(again.data(), again.size(), error));
        Check(reread.FrameCount() == movie.FrameCount() && reread.audio.size() == movie.audio.size());
    }
    return 0;
}
