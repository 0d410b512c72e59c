#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An image of 32-bit ARGB words, rows from the top, read from and written to
// PNG files (libpng).
struct PngImage {
    // Larger images are refused when read, so that a file cannot ask for
    // more memory than a frame needs.
    static constexpr std::uint32_t kMaxSide = 4096;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;

    // False, with the reason in error, when the file cannot be written.
    bool Write(const std::string& path, std::string& error) const;
    // False, with the reason in error, when the bytes are not a PNG image of
    // at most kMaxSide × kMaxSide; the image is left empty then.
    bool Read(const std::uint8_t* bytes, std::size_t size, std::string& error);
    bool ReadFile(const std::string& path, std::string& error);
};

} // namespace platform
