#include "platform/graphics/PngImage.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

bool PngImage::Write(const std::string& path, std::string& error) const
{
    if (width == 0 || height == 0 || argb.size() != static_cast<std::size_t>(width) * height) {
        error = "no image to write to " + path;
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    // A little-endian ARGB word is the bytes B, G, R, A.
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, argb.data(), static_cast<png_int_32>(width * 4), nullptr)) {
        error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool PngImage::Read(const std::uint8_t* bytes, std::size_t size, std::string& error)
{
    width = 0;
    height = 0;
    argb.clear();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (bytes == nullptr || size == 0 || !png_image_begin_read_from_memory(&image, bytes, size)) {
        error = std::string("not a PNG image: ") + (bytes == nullptr || size == 0 ? "no bytes" : image.message);
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        error = "PNG image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels is outside 1 to " + std::to_string(kMaxSide) + " a side";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
        error = std::string("damaged PNG image: ") + image.message;
        png_image_free(&image);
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
