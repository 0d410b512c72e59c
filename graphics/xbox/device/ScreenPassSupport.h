#pragma once

// What the console device's full-screen passes share: the render-state memo
// they go through, texture stage set-up, the description of a texture, and
// the vertices of a pass with its geometry drawn in pieces
// (ScreenPassSupport.cpp).
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/RenderStateSupport.h"
#include "platform/graphics/GraphicsDevice.h"

namespace xboxscreen {

using platform::RenderState;
using platform::TextureStageState;

// The vertex program of screen passes (positions in pixels of the target,
// four texture-coordinate sets) and that of the water drops on the screen.
constexpr u32 kScreenPassProgram = 9;
constexpr u32 kScreenParticleProgram = 16;

// The colour-write masks of the passes: red, green and blue (what the 3D
// drawing writes; alpha keeps the glow mask), and alpha alone.
constexpr u32 kWriteColour = 7;
constexpr u32 kWriteAlpha = 8;

inline RenderStateCache& Cache()
{
    return RenderStateCache::Instance();
}

inline void SetStageFilter(u32 stage, u32 filter)
{
    Cache().SetTextureStageState(stage, TextureStageState::MinFilter, filter);
    Cache().SetTextureStageState(stage, TextureStageState::MagFilter, filter);
}

inline void SetStageAddress(u32 stage, u32 address)
{
    Cache().SetTextureStageState(stage, TextureStageState::AddressU, address);
    Cache().SetTextureStageState(stage, TextureStageState::AddressV, address);
}

// The stage's state when the passes leave it: the default texture, linear
// filtering and wrapping.
inline void ResetStage(u32 stage)
{
    Cache().SetTexture(stage, 0);
    SetStageFilter(stage, platform::FilterLinear);
    Cache().SetTextureStageState(stage, TextureStageState::MipFilter, platform::FilterLinear);
    Cache().SetTextureStageState(stage, TextureStageState::InsideRegion, 0);
    SetStageAddress(stage, platform::AddressWrap);
}

inline void SetPixelConstant(u32 index, float r, float g, float b, float a)
{
    const float value[4] = {r, g, b, a};
    Cache().SetPixelConstant(index, value);
}

inline float Clamp(float value, float low, float high)
{
    // NaN takes the lower bound.
    return value > low ? (value < high ? value : high) : low;
}

inline bool IsLinearFormat(platform::PixelFormat format)
{
    return format == platform::PixelFormat::LinearA8R8G8B8 || format == platform::PixelFormat::LinearL8;
}

struct sTextureInfo {
    u32 width = 0;
    u32 height = 0;
    bool linear = false;
};

inline bool DescribeTexture(platform::GraphicsDevice& device, platform::TextureHandle texture, sTextureInfo& info)
{
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    if (texture == 0 || !device.DescribeSurface(texture, info.width, info.height, format)) {
        return false;
    }
    info.linear = IsLinearFormat(format);
    return true;
}

// A vertex of the screen passes: position in pixels of the target, then one
// texture coordinate pair per stage, in texels of linear textures.
struct sPassVertex {
    float x = 0.0f;
    float y = 0.0f;
    float t[platform::kTextureStages][2] = {};
};
static_assert(sizeof(sPassVertex) == 40, "the vertex of the screen passes");

inline const platform::VertexLayout& PassLayout()
{
    static const platform::VertexLayout layout = [] {
        platform::VertexLayout l;
        l.elements[0] = {0, platform::VertexElementType::Float2, 0};
        for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
            l.elements[1 + stage] = {static_cast<u8>(4 + stage), platform::VertexElementType::Float2,
                                     static_cast<u16>(8 + 8 * stage)};
        }
        l.count = 1 + platform::kTextureStages;
        l.stride = sizeof(sPassVertex);
        return l;
    }();
    return layout;
}

// One axis of a pass drawn in pieces: pixels p0 to p1, where stage j
// reads coordinates c0[j] to c1[j] (texels, rising with the position) of
// a source n[j] texels long; n[j] 0: the stage is read as it comes.
struct sPieceAxis {
    float p0 = 0.0f;
    float p1 = 0.0f;
    float c0[platform::kTextureStages] = {};
    float c1[platform::kTextureStages] = {};
    float n[platform::kTextureStages] = {};
};

constexpr u32 kMostSpans = 1 + 2 * platform::kTextureStages;
constexpr u32 kMostPieceVertices = kMostSpans * kMostSpans * 6;

// The pass over the rectangle of the two axes as pieces, two triangles
// each, into vertices (room for kMostPieceVertices); returns their count.
u32 BuildPieces(const sPieceAxis& across, const sPieceAxis& down, sPassVertex* vertices);

// The triangle that covers a w x h target: (0, -h), (2w, h), (0, h); each
// stage's coordinates are the position plus its offset. With
// heldAtEdges, the stages read w x h sources: the target is drawn in
// pieces that hold each stage's coordinates at its source's edge texels,
// and the stages are marked as kept inside their regions, so the program
// reads them without a clamp at every pixel (the same picture).
void DrawFullTarget(platform::GraphicsDevice& device, float w, float h, const float offsets[][2], u32 stages,
                    bool heldAtEdges);

} // namespace xboxscreen
