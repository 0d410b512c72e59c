/*
 * Reads and writes PNG pictures as 32-bit ARGB words through libpng's simplified interface. Both
 * directions first ask Png for the function pointers, which loads the library once and keeps
 * either the pointers or the reason they are lacking. Write encodes into memory before it touches
 * the file; Read decodes into a local buffer and fills the image only when the whole decode has
 * succeeded. ReadFile loads the file's bytes and leaves the rest to Read.
 */
#include "platform/graphics/PngImage.h"

#include "platform/files/ReplacingFile.h"
#include "platform/kernel/SharedLibrary.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// Two steps are needed: the outer macro expands its argument to the number before the inner one
// turns it into text. Used directly, QV_PNG_TEXT would give the macro's name.
#define QV_PNG_TEXT(x) #x
#define QV_PNG_NUMBER(x) QV_PNG_TEXT(x)

namespace platform {

namespace {

// libpng's simplified calls, from the library the headers belong to, loaded
// on the first picture read or written: most programs never touch one, and
// loading the library (with zlib) at start is a good part of a small tool's
// start.
struct PngCalls {
    // The types are taken from the header's declarations, so the pointers match the functions they
    // are looked up for.
    decltype(&png_image_write_to_memory) writeToMemory = nullptr;
    decltype(&png_image_begin_read_from_memory) beginReadFromMemory = nullptr;
    decltype(&png_image_finish_read) finishRead = nullptr;
    decltype(&png_image_free) freeImage = nullptr;
    std::string error;
};

// The initialiser runs on the first call only, and C++ makes other threads wait for it. A failed
// load is kept as well: later calls return the same error and do not try again.
const PngCalls& Png()
{
    static const PngCalls calls = [] {
        // Static, so that the library object outlasts the pointers found in it.
        static SharedLibrary library("libpng" QV_PNG_NUMBER(PNG_LIBPNG_VER_MAJOR) QV_PNG_NUMBER(
            PNG_LIBPNG_VER_MINOR) ".so." QV_PNG_NUMBER(PNG_LIBPNG_VER_SONUM));
        PngCalls found;
        // The search stops at the first name that is not found. Callers must test error before
        // using a pointer, since the later ones are then still null.
        const bool loaded = library.Find("png_image_write_to_memory", found.writeToMemory) &&
                            library.Find("png_image_begin_read_from_memory", found.beginReadFromMemory) &&
                            library.Find("png_image_finish_read", found.finishRead) &&
                            library.Find("png_image_free", found.freeImage);
        if (!loaded) {
            found.error = "no PNG library: " + library.GetError();
        }
        return found;
    }();
    return calls;
}

} // namespace

bool PngImage::Write(const std::string& path, std::string& error) const
{
    // The product is widened before it is multiplied, so large sides cannot wrap around in 32 bits
    // and match a short argb by chance.
    if (width == 0 || height == 0 || argb.size() != static_cast<std::size_t>(width) * height) {
        error = "no image to write to " + path;
        return false;
    }
    const PngCalls& png = Png();
    if (!png.error.empty()) {
        error = "cannot write " + path + ": " + png.error;
        return false;
    }
    png_image image;
    // libpng wants the structure zeroed, with its version set, before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    // A little-endian ARGB word is the bytes B, G, R, A.
    image.format = PNG_FORMAT_BGRA;
    // Made in memory, then put in the file's place whole.
    png_alloc_size_t size = 0;
    // The stride counts components, which are single bytes in this format: 640 pixels give 2560. A
    // positive stride means that the top row comes first.
    const png_int_32 stride = static_cast<png_int_32>(width * 4);
    std::vector<unsigned char> bytes;
    // With no buffer given, this call only works out the size needed; the second call fills a
    // buffer of that size.
    bool made = png.writeToMemory(&image, nullptr, &size, 0, argb.data(), stride, nullptr) != 0;
    if (made) {
        bytes.resize(size);
        made = png.writeToMemory(&image, bytes.data(), &size, 0, argb.data(), stride, nullptr) != 0;
    }
    if (!made) {
        error = "cannot write " + path + ": " + image.message;
        png.freeImage(&image);
        return false;
    }
    int failure = 0;
    if (!ReplaceFileContents(path, bytes.data(), size, &failure)) {
        error = "cannot write " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

bool PngImage::Read(const std::uint8_t* bytes, std::size_t size, std::string& error)
{
    // Emptied before anything can fail, so that a failed read does not leave the previous picture
    // behind.
    width = 0;
    height = 0;
    argb.clear();
    const PngCalls& png = Png();
    if (!png.error.empty()) {
        error = png.error;
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Empty input is caught before libpng is called, so image.message holds no reason then and "no
    // bytes" is said instead.
    if (bytes == nullptr || size == 0 || !png.beginReadFromMemory(&image, bytes, size)) {
        error = std::string("not a PNG image: ") + (bytes == nullptr || size == 0 ? "no bytes" : image.message);
        png.freeImage(&image);
        return false;
    }
    // Only the header has been read so far. Checking the sides here bounds the buffer below at
    // 4096 x 4096 x 4 bytes, which is 64 MiB.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        error = "PNG image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels is outside 1 to " + std::to_string(kMaxSide) + " a side";
        png.freeImage(&image);
        return false;
    }
    // Set between the two calls, this makes libpng convert whatever the file holds to the layout
    // of argb.
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (!png.finishRead(&image, nullptr, pixels.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
        error = std::string("damaged PNG image: ") + image.message;
        png.freeImage(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    argb.swap(pixels);
    return true;
}

bool PngImage::ReadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!Read(bytes.data(), bytes.size(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace platform
