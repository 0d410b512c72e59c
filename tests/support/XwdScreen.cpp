/*
 * Decodes a window dump file into an opaque ARGB picture and cuts rectangles out of such pictures.
 * The reader loads the whole file, takes its layout from big-endian header words, and checks
 * format, sides and row extent in that order before it allocates or touches a pixel. Each refusal
 * sets the error text and returns false.
 */
#include "tests/support/XwdScreen.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// 100 bytes, the least a file must hold; the highest word read below is 19, well inside it.
constexpr std::size_t kHeaderWords = 25;

// The caller must have checked the length. Bytes 0, 0, 1, 2 give 258.
std::uint32_t BigEndianWord(const std::vector<std::uint8_t>& bytes, std::size_t word)
{
    const std::size_t at = word * 4;
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

} // namespace

bool ReadXwdScreen(const std::string& path, platform::PngImage& screen, std::string& error)
{
    // Emptied first, so a failed read leaves no earlier picture behind.
    screen = {};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kHeaderWords * 4) {
        error = path + ": shorter than a window dump's header";
        return false;
    }
    const std::uint32_t headerSize = BigEndianWord(bytes, 0);
    const std::uint32_t version = BigEndianWord(bytes, 1);
    const std::uint32_t format = BigEndianWord(bytes, 2);
    const std::uint32_t width = BigEndianWord(bytes, 4);
    const std::uint32_t height = BigEndianWord(bytes, 5);
    const std::uint32_t byteOrder = BigEndianWord(bytes, 7);
    const std::uint32_t bitsPerPixel = BigEndianWord(bytes, 11);
    const std::uint32_t bytesPerLine = BigEndianWord(bytes, 12);
    const std::uint32_t colourCount = BigEndianWord(bytes, 19);
    if (version != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24)) {
        error = path + ": not a 24- or 32-bit true-colour window dump";
        return false;
    }
    // Bounding the sides here also bounds the allocation made from them further down.
    if (width == 0 || height == 0 || width > platform::PngImage::kMaxSide || height > platform::PngImage::kMaxSide) {
        error = path + ": a screen of " + std::to_string(width) + " x " + std::to_string(height) + " is refused";
        return false;
    }
    const std::uint64_t pixelBytes = bitsPerPixel / 8;
    // The pixels follow the header and a colour map of 12 bytes an entry: a header of 160 bytes
    // and 256 colours start them at 3232. The sum is 64-bit so that large header values cannot
    // wrap past the check below.
    const std::uint64_t start = std::uint64_t{headerSize} + std::uint64_t{colourCount} * 12;
    // A line may be longer than its pixels need, through padding, but not shorter. The last line
    // must be present in full, padding included.
    if (bytesPerLine < width * pixelBytes || start + std::uint64_t{bytesPerLine} * height > bytes.size()) {
        error = path + ": the pixel rows run past the end of the file";
        return false;
    }
    screen.width = width;
    screen.height = height;
    screen.argb.resize(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes.data() + start + std::uint64_t{bytesPerLine} * y;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * pixelBytes;
            // Least significant byte first (byte order 0) puts blue first.
            const std::uint32_t r = byteOrder == 0 ? p[2] : p[pixelBytes - 3];
            // In the other byte order colour fills the last three bytes: at 32 bits red, green and
            // blue are p[1], p[2], p[3], and at 24 bits p[0], p[1], p[2].
            const std::uint32_t g = byteOrder == 0 ? p[1] : p[pixelBytes - 2];
            const std::uint32_t b = byteOrder == 0 ? p[0] : p[pixelBytes - 1];
            // Alpha is forced to opaque, since a fourth byte in the dump is not used.
            screen.argb[std::size_t{y} * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return true;
}

platform::PngImage CropImage(const platform::PngImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                             std::uint32_t height)
{
    platform::PngImage part;
    // A corner outside the image gives an empty picture. The test also keeps the unsigned
    // subtractions below from wrapping.
    if (x >= image.width || y >= image.height) {
        return part;
    }
    // With an image 640 wide, x 600 and width 100 leave 40.
    part.width = std::min(width, image.width - x);
    part.height = std::min(height, image.height - y);
    part.argb.reserve(std::size_t{part.width} * part.height);
    for (std::uint32_t row = 0; row < part.height; ++row) {
        const auto first = image.argb.begin() + static_cast<std::ptrdiff_t>(std::size_t{y + row} * image.width + x);
        part.argb.insert(part.argb.end(), first, first + part.width);
    }
    return part;
}
