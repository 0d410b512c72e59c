/*
 * Answers questions about pixel formats and vertex attribute types, and unpacks one stored
 * attribute into four floats. The functions keep no state, and a type or format they do not know
 * gives zero sizes or default components instead of an error. DecodeAttribute reads as many bytes
 * as AttributeSize gives for the same type, so the two switches must change together.
 */
#include "platform/graphics/GraphicsTypes.h"

#include <cstring>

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
    case PixelFormat::V8U8:
        return 2;
    case PixelFormat::LinearL8:
        return 1;
    case PixelFormat::Unknown:
        break;
    }
    // Zero means that the format has no known size; RecordingDevice makes no texture of such a
    // format.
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
    case PixelFormat::V8U8:
        bits.red = 8;
        bits.green = 8;
        break;
    case PixelFormat::LinearL8:
        // One channel, read as grey.
        bits.red = 8;
        break;
    // FormatBits has no stencil field, so only the 24 depth bits are told.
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


std::uint32_t AttributeSize(std::uint32_t type)
{
    switch (type) {
    case AttributeFloat1: return 4;
    case AttributeFloat2: return 8;
    case AttributeFloat3: return 12;
    case AttributeFloat4: return 16;
    case AttributeColour: return 4;
    case AttributeShort2: return 4;
    case AttributeNormPacked3: return 4;
    case AttributePByte2: return 2;
    case AttributePByte4: return 4;
    default: return 0;
    }
}

namespace {

// Sign-extends a field of the given width and scales it to -1..1; value must have no bits set
// above that width. With 11 bits, 0x7FF becomes 0x3FF - 0x400 = -1 and gives -1/1023. The lowest
// value, 0x400, becomes -1024, and -1024/1023 lies just below -1, hence the clamp.
float SignedBits(std::uint32_t value, std::uint32_t bits)
{
    const std::uint32_t sign = 1u << (bits - 1);
    const std::int32_t v = static_cast<std::int32_t>((value ^ sign) - sign);
    const float largest = static_cast<float>(sign - 1);
    const float f = static_cast<float>(v) / largest;
    return f < -1.0f ? -1.0f : f;
}

// Put together byte by byte, so the bytes need no alignment and are read as little-endian on every
// host.
std::uint32_t Word(const std::uint8_t* b)
{
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

} // namespace

void DecodeAttribute(std::uint32_t type, const std::uint8_t* bytes, float out[4])
{
    // The defaults go in first, so each case writes only the components that its type holds.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (type) {
    case AttributeFloat1:
    case AttributeFloat2:
    case AttributeFloat3:
    case AttributeFloat4:
        // The Float types are numbered 1 to 4 after their component counts, so the type serves as
        // the loop bound: AttributeFloat2 reads 8 bytes and leaves z at 0 and w at 1.
        for (std::uint32_t k = 0; k < type; ++k) {
            const std::uint32_t w = Word(bytes + 4 * k);
            std::memcpy(&out[k], &w, 4);
        }
        break;
    case AttributeColour:
        // Stored as the word 0xAARRGGBB: bytes b, g, r, a.
        out[0] = bytes[2] / 255.0f;
        out[1] = bytes[1] / 255.0f;
        out[2] = bytes[0] / 255.0f;
        out[3] = bytes[3] / 255.0f;
        break;
    case AttributeShort2:
        // The cast to 16 bits restores the sign: bytes FF FF make 0xFFFF, which becomes -1.
        out[0] = static_cast<float>(static_cast<std::int16_t>(bytes[0] | bytes[1] << 8));
        out[1] = static_cast<float>(static_cast<std::int16_t>(bytes[2] | bytes[3] << 8));
        break;
    case AttributeNormPacked3: {
        const std::uint32_t w = Word(bytes);
        // x is in the lowest 11 bits, y in the next 11 and z in the top 10.
        out[0] = SignedBits(w & 0x7FFu, 11);
        out[1] = SignedBits((w >> 11) & 0x7FFu, 11);
        out[2] = SignedBits((w >> 22) & 0x3FFu, 10);
        break;
    }
    case AttributePByte2:
        out[0] = bytes[0] / 255.0f;
        out[1] = bytes[1] / 255.0f;
        break;
    case AttributePByte4:
        for (std::uint32_t k = 0; k < 4; ++k) {
            out[k] = bytes[k] / 255.0f;
        }
        break;
    default:
        break;
    }
}

} // namespace platform
