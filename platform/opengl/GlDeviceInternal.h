#pragma once

// What the files of GlDevice share: the OpenGL format of each pixel format.
// Only the device's own files include it.
#include "platform/graphics/GraphicsTypes.h"

#include <epoxy/gl.h>

namespace platform {

struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

inline GlFormat GlFormatOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::LinearA8R8G8B8:
        // Bytes B, G, R, A in memory: the console's little-endian ARGB word.
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PixelFormat::R5G6B5:
        return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case PixelFormat::LinearL8:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case PixelFormat::V8U8:
        // du in red, dv in green, each read as -1 to 1.
        return {GL_RG8_SNORM, GL_RG, GL_BYTE};
    case PixelFormat::D24S8:
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case PixelFormat::D16:
        return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
    case PixelFormat::Unknown:
        break;
    }
    return {0, 0, 0};
}

} // namespace platform
