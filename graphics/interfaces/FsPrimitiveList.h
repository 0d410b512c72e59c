#pragma once

#include "core/CoreTypes.h"

struct FsTexture;

// One vertex of immediate drawing: nine floats, 36 bytes, the stride handed
// to the graphics library. Inside a 2D section x and y are pixels from the
// viewport's top-left corner, y downwards.
struct FsPrimitiveVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(FsPrimitiveVertex) == 36, "the vertex stride of immediate drawing");

// A list of immediate primitives, as FiGraphicsDevice::DrawPrimitives takes
// it: the texture holder (null, or a holder without an image, draws
// untextured), the state word, the primitive kind and the vertices, which
// lie one after another.
struct FsPrimitiveList {
    // Blend modes, state bits 0-3.
    static constexpr u16 kBlendOff = 0;
    static constexpr u16 kBlendAdditive = 1; // source x source alpha + destination
    static constexpr u16 kBlendAlpha = 2;    // source x alpha + destination x (1 - alpha)
    static constexpr u16 kBlendModes = 3;
    // Cull modes, state bits 4-7.
    static constexpr u16 kCullNone = 0;
    static constexpr u16 kCullClockwise = 1;
    static constexpr u16 kCullCounterClockwise = 2;
    static constexpr u16 kCullModes = 3;
    // Primitive kinds.
    static constexpr u16 kTriangleList = 0;
    static constexpr u16 kTriangleStrip = 1;
    static constexpr u16 kLineList = 2;
    static constexpr u16 kLineStrip = 3;
    static constexpr u16 kPointList = 4;
    static constexpr u16 kPrimitiveKinds = 5;

    FsTexture* texture = nullptr;
    u16 state = 0;
    u16 primitive_kind = 0;
    u32 vertex_count = 0;
    FsPrimitiveVertex* vertices = nullptr;

    u16 GetBlendMode() const { return state & 0xF; }
    u16 GetCullMode() const { return (state >> 4) & 0xF; }
    // Bits 8-15 stay as they are.
    void SetBlendAndCull(u32 blend, u32 cull)
    {
        state = static_cast<u16>((state & 0xFF00u) | (blend & 0xFu) | ((cull & 0xFu) << 4));
    }
};
