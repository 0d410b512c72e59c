// Images read back by the graphics checks are PNG files from disk: whatever
// the bytes, reading fails cleanly or gives an image whose pixel count
// matches its size within the side limit.
#include "platform/graphics/PngImage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    platform::PngImage image;
    std::string error;
    if (image.Read(data, size, error)) {
        if (image.width == 0 || image.height == 0 || image.width > platform::PngImage::kMaxSide ||
            image.height > platform::PngImage::kMaxSide ||
            image.argb.size() != static_cast<size_t>(image.width) * image.height)
            std::abort();
    } else if (error.empty() || !image.argb.empty()) {
        std::abort();
    }
    return 0;
}
