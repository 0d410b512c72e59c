#include "platform/graphics/GraphicsTypes.h"

namespace platform {

std::uint32_t BytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::LinearA8R8G8B8:
    case PixelFormat::D24S8:
        return 4;
    case PixelFormat::R5G6B5:
    case PixelFormat::D16:
        return 2;
    case PixelFormat::LinearL8:
        return 1;
    case PixelFormat::Unknown:
        break;
    }
    return 0;
}

bool IsDepthFormat(PixelFormat format)
{
    return format == PixelFormat::D24S8 || format == PixelFormat::D16;
}

FormatBits DescribeFormat(PixelFormat format)
{
    FormatBits bits;
    switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::LinearA8R8G8B8:
        bits.red = bits.green = bits.blue = bits.alpha = 8;
        break;
    case PixelFormat::R5G6B5:
        bits.red = 5;
        bits.green = 6;
        bits.blue = 5;
        break;
    case PixelFormat::LinearL8:
        // One channel, read as grey.
        bits.red = 8;
        break;
    case PixelFormat::D24S8:
        bits.depth = 24;
        break;
    case PixelFormat::D16:
        bits.depth = 16;
        break;
    case PixelFormat::Unknown:
        break;
    }
    return bits;
}

} // namespace platform
