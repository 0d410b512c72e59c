// Full-screen passes of the console device: the end of 3D (the scene halved
// and blurred, speed blur, glow, glare, the metering image), the composite
// per view, and primitives drawn over the screen.
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/ScreenPassSupport.h"

#include "core/time/FcFrameClock.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/FlarePipeline.h"
#include "graphics/xbox/renderer/OpaquePipeline.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace {

using namespace xboxscreen;

// The colour-write masks of the passes.
constexpr u32 kWriteColour = 7; // red, green and blue
constexpr u32 kWriteAlpha = 8;

// The vertex program of screen passes (positions in pixels of the target,
// four texture-coordinate sets) and those of primitives and drops.
constexpr u32 kScreenPassProgram = 9;
constexpr u32 kScreenPrimitivesProgram = 0;
constexpr u32 kWorldPrimitivesProgram = 1;

// The sky exposure never drops below this.
constexpr float kLowestSkyExposure = 0.9f;

// The glare of the streaks falls off by this factor a texel.
constexpr float kStreakWeight = 0.55f;
constexpr float kStreakFalloff = 0.85f;

// A vertex of the screen passes: position in pixels of the target, then one
// texture coordinate pair per stage, in texels of linear textures.
struct sPassVertex {
    float x = 0.0f;
    float y = 0.0f;
    float t[platform::kTextureStages][2] = {};
};
static_assert(sizeof(sPassVertex) == 40, "the vertex of the screen passes");

const platform::VertexLayout& PassLayout()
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

const platform::VertexLayout& PrimitiveLayout()
{
    static const platform::VertexLayout layout = [] {
        platform::VertexLayout l;
        l.elements[0] = {0, platform::VertexElementType::Float3, 0};
        l.elements[1] = {2, platform::VertexElementType::Float4, 12};
        l.elements[2] = {4, platform::VertexElementType::Float2, 28};
        l.count = 3;
        l.stride = sizeof(FsPrimitiveVertex);
        return l;
    }();
    return layout;
}

// The stage's state when the passes leave it: the default texture, linear
// filtering and wrapping.
void ResetStage(u32 stage)
{
    Cache().SetTexture(stage, 0);
    SetStageFilter(stage, platform::FilterLinear);
    Cache().SetTextureStageState(stage, TextureStageState::MipFilter, platform::FilterLinear);
    Cache().SetTextureStageState(stage, TextureStageState::InsideRegion, 0);
    SetStageAddress(stage, platform::AddressWrap);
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

// The spans of one axis (their count), each with every stage's
// coordinates at its two ends: where a pixel's centre would read past the
// centre of its source's first or last texel, the device's clamp of a
// region holds it there; those pixels make spans of that centre's
// coordinate, so that the geometry clamps once a vertex what the program
// would clamp at every pixel.
u32 PieceSpans(const sPieceAxis& axis, float ends[kMostSpans + 1], float at[kMostSpans][2][platform::kTextureStages])
{
    const s64 first = static_cast<s64>(axis.p0);
    const s64 end = static_cast<s64>(axis.p1);
    if (end <= first) {
        return 0;
    }
    s64 inFirst[platform::kTextureStages];
    s64 inEnd[platform::kTextureStages];
    double k[platform::kTextureStages];
    s64 cuts[2 + 2 * platform::kTextureStages];
    u32 cutCount = 0;
    cuts[cutCount++] = first;
    cuts[cutCount++] = end;
    for (u32 j = 0; j < platform::kTextureStages; ++j) {
        k[j] = (static_cast<double>(axis.c1[j]) - axis.c0[j]) / static_cast<double>(end - first);
        inFirst[j] = first;
        inEnd[j] = end;
        if (axis.n[j] <= 0.0f) {
            continue;
        }
        auto c = [&](double p) { return static_cast<double>(axis.c0[j]) + (p - static_cast<double>(first)) * k[j]; };
        while (inFirst[j] < end && c(static_cast<double>(inFirst[j]) + 0.5) < 0.5) {
            ++inFirst[j];
        }
        while (inEnd[j] > inFirst[j] && c(static_cast<double>(inEnd[j]) - 0.5) > static_cast<double>(axis.n[j]) - 0.5) {
            --inEnd[j];
        }
        cuts[cutCount++] = inFirst[j];
        cuts[cutCount++] = inEnd[j];
    }
    std::sort(cuts, cuts + cutCount);
    cutCount = static_cast<u32>(std::unique(cuts, cuts + cutCount) - cuts);
    u32 spans = 0;
    for (u32 i = 0; i + 1 < cutCount; ++i) {
        const s64 a = cuts[i];
        const s64 b = cuts[i + 1];
        ends[spans] = static_cast<float>(a);
        ends[spans + 1] = static_cast<float>(b);
        for (u32 j = 0; j < platform::kTextureStages; ++j) {
            const s64 side[2] = {a, b};
            for (u32 e = 0; e < 2; ++e) {
                double c = static_cast<double>(axis.c0[j]) + static_cast<double>(side[e] - first) * k[j];
                if (axis.n[j] > 0.0f && b <= inFirst[j]) {
                    c = 0.5;
                } else if (axis.n[j] > 0.0f && a >= inEnd[j]) {
                    c = static_cast<double>(axis.n[j]) - 0.5;
                }
                at[spans][e][j] = static_cast<float>(c);
            }
        }
        ++spans;
    }
    return spans;
}

// The pass over the rectangle of the two axes as pieces, two triangles
// each, into vertices (room for kMostPieceVertices); returns their count.
u32 BuildPieces(const sPieceAxis& across, const sPieceAxis& down, sPassVertex* vertices)
{
    float xEnds[kMostSpans + 1];
    float yEnds[kMostSpans + 1];
    float xAt[kMostSpans][2][platform::kTextureStages];
    float yAt[kMostSpans][2][platform::kTextureStages];
    const u32 columns = PieceSpans(across, xEnds, xAt);
    const u32 rows = PieceSpans(down, yEnds, yAt);
    u32 count = 0;
    for (u32 r = 0; r < rows; ++r) {
        for (u32 c = 0; c < columns; ++c) {
            // Corners 0 1 / 2 3; two triangles (0 1 2) and (1 2 3).
            for (u32 corner : {0u, 1u, 2u, 1u, 2u, 3u}) {
                const u32 ex = corner & 1u;
                const u32 ey = corner >> 1;
                sPassVertex& v = vertices[count++];
                v.x = xEnds[c + ex];
                v.y = yEnds[r + ey];
                for (u32 j = 0; j < platform::kTextureStages; ++j) {
                    v.t[j][0] = xAt[c][ex][j];
                    v.t[j][1] = yAt[r][ey][j];
                }
            }
        }
    }
    return count;
}

void SetPixelConstant(u32 index, float r, float g, float b, float a)
{
    const float value[4] = {r, g, b, a};
    Cache().SetPixelConstant(index, value);
}

// The triangle that covers a w x h target: (0, -h), (2w, h), (0, h); each
// stage's coordinates are the position plus its offset. With
// heldAtEdges, the stages read w x h sources: the target is drawn in
// pieces that hold each stage's coordinates at its source's edge texels,
// and the stages are marked as kept inside their regions, so the program
// reads them without a clamp at every pixel (the same picture).
void DrawFullTarget(platform::GraphicsDevice& device, float w, float h, const float offsets[][2], u32 stages,
                    bool heldAtEdges)
{
    if (heldAtEdges) {
        sPieceAxis across;
        sPieceAxis down;
        across.p1 = w;
        down.p1 = h;
        for (u32 s = 0; s < stages && s < platform::kTextureStages; ++s) {
            const float du = offsets != nullptr ? offsets[s][0] : 0.0f;
            const float dv = offsets != nullptr ? offsets[s][1] : 0.0f;
            across.c0[s] = du;
            across.c1[s] = w + du;
            across.n[s] = w;
            down.c0[s] = dv;
            down.c1[s] = h + dv;
            down.n[s] = h;
        }
        sPassVertex pieces[kMostPieceVertices];
        const u32 count = BuildPieces(across, down, pieces);
        for (u32 s = 0; s < stages && s < platform::kTextureStages; ++s) {
            Cache().SetTextureStageState(s, TextureStageState::InsideRegion, 1);
        }
        if (count != 0) {
            device.DrawVertices(platform::PrimitiveType::TriangleList, pieces, count, PassLayout());
        }
        for (u32 s = 0; s < stages && s < platform::kTextureStages; ++s) {
            Cache().SetTextureStageState(s, TextureStageState::InsideRegion, 0);
        }
        return;
    }
    const float corners[3][2] = {{0.0f, -h}, {2.0f * w, h}, {0.0f, h}};
    sPassVertex vertices[3];
    for (u32 v = 0; v < 3; ++v) {
        vertices[v].x = corners[v][0];
        vertices[v].y = corners[v][1];
        for (u32 s = 0; s < stages; ++s) {
            vertices[v].t[s][0] = corners[v][0] + (offsets != nullptr ? offsets[s][0] : 0.0f);
            vertices[v].t[s][1] = corners[v][1] + (offsets != nullptr ? offsets[s][1] : 0.0f);
        }
    }
    device.DrawVertices(platform::PrimitiveType::TriangleList, vertices, 3, PassLayout());
}

// f towards target by step, stopping there.
void MoveTowards(float& value, float target, float step)
{
    if (value < target) {
        value = value + step < target ? value + step : target;
    } else if (value > target) {
        value = value - step > target ? value - step : target;
    }
}

float Clamp(float value, float low, float high)
{
    // NaN takes the lower bound.
    return value > low ? (value < high ? value : high) : low;
}

u32 SignMask(const fcGraphicsDeviceXbox::sTap* taps, u32 count)
{
    u32 mask = 0;
    for (u32 j = 0; j < count; ++j) {
        if (taps[j].weight < 0.0f) {
            mask |= 1u << j;
        }
    }
    return mask;
}

// Whether a screen pass samples on texel centres at this offset (in texels)
// from the pixel: with the screen-space offset of progressive modes pixel
// centres fall on texel centres, so whole offsets land on them, where
// linear filtering reads the texel alone. Point sampling then gives the
// same picture and costs a software rasteriser a quarter of the reads.
// Field-rendered modes shift every other frame by half a line, and keep
// linear filtering.
bool OnTexelCentre(float du, float dv, bool fieldRendered)
{
    return !fieldRendered && std::floor(du) == du && std::floor(dv) == dv;
}

// Each stage's weight constant: |weight| packed to 8 bits in all four
// channels; stages beyond the group weigh 0.
void SetTapWeights(const fcGraphicsDeviceXbox::sTap* taps, u32 count)
{
    for (u32 j = 0; j < platform::kTextureStages; ++j) {
        float w = 0.0f;
        if (j < count) {
            const float magnitude = taps[j].weight < 0.0f ? -taps[j].weight : taps[j].weight;
            const float channels[4] = {magnitude, magnitude, magnitude, magnitude};
            w = static_cast<float>(fcGraphicsDeviceXbox::PackColour(channels) & 0xFFu) / 255.0f;
        }
        SetPixelConstant(j, w, w, w, w);
    }
}

} // namespace

const fcGraphicsDeviceXbox::sTap fcGraphicsDeviceXbox::kPair[kPairTaps] = {{0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
const fcGraphicsDeviceXbox::sTap fcGraphicsDeviceXbox::kBox[kBoxTaps] = {
    {0.25f, -0.5f, -0.5f}, {0.25f, 0.5f, -0.5f}, {0.25f, 0.5f, 0.5f}, {0.25f, -0.5f, 0.5f}};
const fcGraphicsDeviceXbox::sTap fcGraphicsDeviceXbox::kHorizontal[kLineTaps] = {
    {1.0f / 6.0f, -1.5f, 0.0f}, {1.0f / 3.0f, -0.5f, 0.0f}, {1.0f / 3.0f, 0.5f, 0.0f}, {1.0f / 6.0f, 1.5f, 0.0f}};
const fcGraphicsDeviceXbox::sTap fcGraphicsDeviceXbox::kVertical[kLineTaps] = {
    {1.0f / 6.0f, 0.0f, -1.5f}, {1.0f / 3.0f, 0.0f, -0.5f}, {1.0f / 3.0f, 0.0f, 0.5f}, {1.0f / 6.0f, 0.0f, 1.5f}};

void fcGraphicsDeviceXbox::StreakTaps(u32 step, float dx, float dy, sTap taps[kStreakTaps])
{
    for (u32 i = 0; i < kStreakTaps; ++i) {
        const float reach = static_cast<float>(i * step);
        taps[i].weight = kStreakWeight * std::pow(kStreakFalloff, reach);
        taps[i].du = reach * dx;
        taps[i].dv = reach * dy;
    }
}

u32 fcGraphicsDeviceXbox::PackColour(const float colour[4])
{
    auto channel = [](float c) -> u32 {
        if (c >= 1.0f) {
            return 255;
        }
        if (!(c > 0.0f)) {
            return 0;
        }
        return static_cast<u32>(c * 255.0f + 0.5f);
    };
    return channel(colour[3]) << 24 | channel(colour[0]) << 16 | channel(colour[1]) << 8 | channel(colour[2]);
}

void fcGraphicsDeviceXbox::ViewportOverTarget(u32 width, u32 height)
{
    device->SetViewport(0, 0, width, height, 0.0f, 1.0f);
}

void fcGraphicsDeviceXbox::RestoreViewport()
{
    device->SetViewport(viewport.x, viewport.y, static_cast<u32>(viewport.width > 0 ? viewport.width : 0),
                        static_cast<u32>(viewport.height > 0 ? viewport.height : 0), 0.0f, 1.0f);
}

bool fcGraphicsDeviceXbox::GetDisplaySize(u32& width, u32& height)
{
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    return device != nullptr && device->DescribeSurface(back_buffer, width, height, format) && width != 0 &&
           height != 0;
}

void fcGraphicsDeviceXbox::BeginScreenPasses()
{
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::FogEnable, 0);
    SetState(RenderState::CullMode, platform::CullNone);
    SetState(RenderState::DepthEnable, 0);
    SetState(RenderState::StencilEnable, 0);
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        Cache().SetTextureStageState(stage, TextureStageState::MipFilter, platform::FilterNone);
        SetStageAddress(stage, platform::AddressClamp);
        Cache().SetTexture(stage, 0);
    }
    fcVertexProgramCache::Get().SelectBuiltIn(kScreenPassProgram);
    post_target_index = kPostTargets;
    post_target_format = -1;
}

void fcGraphicsDeviceXbox::EndScreenPasses()
{
    if (post_target_index != kPostTargets && device != nullptr) {
        device->SetRenderTarget(back_buffer, depth_buffer);
        RestoreViewport();
        post_target_index = kPostTargets;
    }
    SetState(RenderState::FogEnable, 1);
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::AlphaTestEnable, 1);
    SetState(RenderState::ColourWriteMask, kWriteColour);
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        Cache().SetTextureStageState(stage, TextureStageState::MipFilter, platform::FilterLinear);
        SetStageAddress(stage, platform::AddressWrap);
        Cache().SetTexture(stage, 0);
    }
}

void fcGraphicsDeviceXbox::SetPostTarget(u32 index)
{
    if (index == post_target_index || index >= kPostTargets || device == nullptr) {
        return;
    }
    if (SetPassTarget(post_targets[index])) {
        post_target_index = index;
    }
}

bool fcGraphicsDeviceXbox::SetPassTarget(platform::TextureHandle texture)
{
    if (device == nullptr) {
        return false;
    }
    const platform::SurfaceHandle surface = device->GetTextureSurface(texture);
    u32 width = 0;
    u32 height = 0;
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    if (surface == 0 || !device->DescribeSurface(surface, width, height, format)) {
        device->ReleaseSurface(surface);
        return false;
    }
    // The console changes between targets of one format without touching
    // the depth set-up; ours has one way to change, and records the format
    // all the same.
    device->SetRenderTarget(surface, 0);
    device->ReleaseSurface(surface);
    ViewportOverTarget(width, height);
    post_target_format = static_cast<s32>(format);
    // Not a post target by number: the next SetPostTarget changes target.
    post_target_index = kPostTargets + 1;
    return true;
}

void fcGraphicsDeviceXbox::CopyTexture(platform::TextureHandle source, platform::TextureHandle destination,
                                       u32 program)
{
    sTextureInfo from;
    sTextureInfo to;
    if (device == nullptr || !DescribeTexture(*device, source, from) || !DescribeTexture(*device, destination, to)) {
        return;
    }
    PixelShaderTable::Instance().Select(program);
    fcVertexProgramCache::Get().SelectBuiltIn(kScreenPassProgram);
    const bool intoBackBuffer = destination == back_buffer_texture;
    if (!intoBackBuffer) {
        const platform::SurfaceHandle surface = device->GetTextureSurface(destination);
        device->SetRenderTarget(surface, 0);
        device->ReleaseSurface(surface);
    }
    ViewportOverTarget(to.width, to.height);
    Cache().SetTexture(0, source);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::FogEnable, 0);
    SetState(RenderState::CullMode, platform::CullNone);
    SetState(RenderState::DepthEnable, 0);
    const bool sameSize = from.width == to.width && from.height == to.height;
    SetStageFilter(0, sameSize || source == back_buffer_texture ? platform::FilterPoint : platform::FilterLinear);
    Cache().SetTextureStageState(0, TextureStageState::MipFilter, platform::FilterNone);
    SetStageAddress(0, platform::AddressClamp);

    const float tw = from.linear ? static_cast<float>(from.width) : 1.0f;
    const float th = from.linear ? static_cast<float>(from.height) : 1.0f;
    const float dw = static_cast<float>(to.width);
    const float dh = static_cast<float>(to.height);
    const float strip[4][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {dw, 0.0f, tw, 0.0f}, {0.0f, dh, 0.0f, th}, {dw, dh, tw, th}};
    sPassVertex vertices[4];
    for (u32 v = 0; v < 4; ++v) {
        vertices[v].x = strip[v][0];
        vertices[v].y = strip[v][1];
        for (auto& set : vertices[v].t) {
            set[0] = strip[v][2];
            set[1] = strip[v][3];
        }
    }
    device->DrawVertices(platform::PrimitiveType::TriangleStrip, vertices, 4, PassLayout());

    Cache().SetTexture(0, 0);
    if (!intoBackBuffer) {
        device->SetRenderTarget(back_buffer, depth_buffer);
    }
    RestoreViewport();
    SetStageFilter(0, platform::FilterLinear);
    Cache().SetTextureStageState(0, TextureStageState::MipFilter, platform::FilterLinear);
    SetStageAddress(0, platform::AddressWrap);
    SetState(RenderState::FogEnable, 1);
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::AlphaTestEnable, 1);
}

void fcGraphicsDeviceXbox::FilterTexture(platform::TextureHandle source, platform::TextureHandle destination,
                                         u32 tapCount, const sTap* taps, u32 xDivisor, u32 yDivisor)
{
    sTextureInfo from;
    sTextureInfo to;
    if (device == nullptr || taps == nullptr || tapCount == 0 || !DescribeTexture(*device, source, from) ||
        !DescribeTexture(*device, destination, to)) {
        return;
    }
    const u32 xd = xDivisor != 0 ? xDivisor : 1;
    const u32 yd = yDivisor != 0 ? yDivisor : 1;
    const platform::SurfaceHandle oldTarget = device->GetRenderTarget();
    const platform::SurfaceHandle oldDepth = device->GetDepthStencilSurface();
    const platform::SurfaceHandle surface = device->GetTextureSurface(destination);
    device->SetRenderTarget(surface, 0);
    device->ReleaseSurface(surface);
    // The drawn rectangle at the origin; the viewport does the scissor's work.
    const u32 rw = from.width / xd;
    const u32 rh = from.height / yd;
    ViewportOverTarget(rw < to.width ? rw : to.width, rh < to.height ? rh : to.height);

    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::DepthEnable, 0);
    SetState(RenderState::FogEnable, 0);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::BlendOperation, platform::BlendAdd);
    SetState(RenderState::SourceBlend, platform::BlendOne);
    SetState(RenderState::DestinationBlend, platform::BlendOne);
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        Cache().SetTexture(stage, source);
        Cache().SetTextureStageState(stage, TextureStageState::TexCoordIndex, stage);
        SetStageAddress(stage, platform::AddressClamp);
        Cache().SetTextureStageState(stage, TextureStageState::MaxMipLevel, 0);
        Cache().SetTextureStageState(stage, TextureStageState::MipFilter, platform::FilterPoint);
        SetStageFilter(stage, platform::FilterLinear);
    }
    fcVertexProgramCache::Get().SelectBuiltIn(kScreenPassProgram);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);

    const float sx = from.linear ? static_cast<float>(xd) : static_cast<float>(xd) / static_cast<float>(from.width);
    const float sy = from.linear ? static_cast<float>(yd) : static_cast<float>(yd) / static_cast<float>(from.height);
    const float right = from.linear ? static_cast<float>(from.width) : 1.0f;
    const float bottom = from.linear ? static_cast<float>(from.height) : 1.0f;
    const float x1 = static_cast<float>(rw);
    const float y1 = static_cast<float>(rh);
    for (u32 first = 0; first < tapCount; first += platform::kTextureStages) {
        const u32 group = tapCount - first < platform::kTextureStages ? tapCount - first : platform::kTextureStages;
        Cache().SetPixelProgram(
            PixelShaderTable::Instance().GetFilterKernel(SignMask(taps + first, group), false, group));
        SetTapWeights(taps + first, group);
        sPassVertex strip[4];
        const float corners[4][2] = {{0.0f, 0.0f}, {x1, 0.0f}, {0.0f, y1}, {x1, y1}};
        const float edges[4][2] = {{0.0f, 0.0f}, {right, 0.0f}, {0.0f, bottom}, {right, bottom}};
        for (u32 v = 0; v < 4; ++v) {
            strip[v].x = corners[v][0];
            strip[v].y = corners[v][1];
            for (u32 j = 0; j < group; ++j) {
                strip[v].t[j][0] = taps[first + j].du * sx + edges[v][0];
                strip[v].t[j][1] = taps[first + j].dv * sy + edges[v][1];
            }
        }
        for (u32 j = group; j < platform::kTextureStages; ++j) {
            Cache().SetTexture(j, 0);
        }
        device->DrawVertices(platform::PrimitiveType::TriangleStrip, strip, 4, PassLayout());
        SetState(RenderState::BlendEnable, 1);
    }

    device->SetRenderTarget(oldTarget, oldDepth);
    u32 width = 0;
    u32 height = 0;
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    if (oldTarget == back_buffer || !device->DescribeSurface(oldTarget, width, height, format)) {
        RestoreViewport();
    } else {
        ViewportOverTarget(width, height);
    }
    device->ReleaseSurface(oldTarget);
    device->ReleaseSurface(oldDepth);
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        ResetStage(stage);
    }
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::FogEnable, 1);
    SetState(RenderState::AlphaTestEnable, 1);
    SetState(RenderState::ColourWriteMask, kWriteColour);
}

void fcGraphicsDeviceXbox::FilterPostTarget(u32 sourceIndex, u32 tapCount, const sTap* taps, bool sampleAlpha)
{
    if (sourceIndex < kPostTargets) {
        FilterPassTarget(post_targets[sourceIndex], tapCount, taps, sampleAlpha);
    }
}

void fcGraphicsDeviceXbox::FilterPassTarget(platform::TextureHandle source, u32 tapCount, const sTap* taps,
                                            bool sampleAlpha)
{
    u32 displayWidth = 0;
    u32 displayHeight = 0;
    if (source == 0 || taps == nullptr || tapCount == 0 || !GetDisplaySize(displayWidth, displayHeight)) {
        return;
    }
    const float w = static_cast<float>(displayWidth / 4);
    const float h = static_cast<float>(displayHeight / 4);
    if (tapCount > platform::kTextureStages) {
        SetState(RenderState::BlendEnable, 0);
        SetState(RenderState::BlendOperation, platform::BlendAdd);
        SetState(RenderState::SourceBlend, platform::BlendOne);
        SetState(RenderState::DestinationBlend, platform::BlendOne);
    }
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        Cache().SetTexture(stage, source);
        SetStageFilter(stage, platform::FilterLinear);
    }
    for (u32 first = 0; first < tapCount; first += platform::kTextureStages) {
        const u32 group = tapCount - first < platform::kTextureStages ? tapCount - first : platform::kTextureStages;
        Cache().SetPixelProgram(
            PixelShaderTable::Instance().GetFilterKernel(SignMask(taps + first, group), sampleAlpha, group));
        SetTapWeights(taps + first, group);
        float offsets[platform::kTextureStages][2] = {};
        for (u32 j = 0; j < group; ++j) {
            offsets[j][0] = taps[first + j].du;
            offsets[j][1] = taps[first + j].dv;
        }
        for (u32 j = 0; j < platform::kTextureStages; ++j) {
            Cache().SetTexture(j, j < group ? source : 0);
            const bool centred = j < group && OnTexelCentre(offsets[j][0], offsets[j][1], FieldRendered());
            SetStageFilter(j, centred ? platform::FilterPoint : platform::FilterLinear);
        }
        DrawFullTarget(*device, w, h, offsets, platform::kTextureStages, !FieldRendered());
        if (tapCount > platform::kTextureStages) {
            SetState(RenderState::BlendEnable, 1);
        }
    }
    // The passes that follow sample linearly, as the filter leaves them.
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        SetStageFilter(stage, platform::FilterLinear);
    }
}

float fcGraphicsDeviceXbox::SpeedBlurInset(float speedBlur, u32 width, u32 height)
{
    const u32 side = width < height ? width : height;
    return Clamp(4.0f * speedBlur, 0.0f, static_cast<float>(side) / 4.0f);
}

void fcGraphicsDeviceXbox::End3D()
{
    u32 W = 0;
    u32 H = 0;
    if (!open || !GetDisplaySize(W, H)) {
        return;
    }
    scene_derived = true;
    const float w = static_cast<float>(W / 4);
    const float h = static_cast<float>(H / 4);
    // The filter of the passes that read their sources texel for texel.
    const u32 oneToOne = OnTexelCentre(0.0f, 0.0f, FieldRendered()) ? platform::FilterPoint : platform::FilterLinear;

    // Last frame's metering image, read without waiting.
    u32 pitch = 0;
    if (const u8* texels = device->LockTexture(luminance_readback, platform::kLockReadOnly, pitch)) {
        u32 tw = 0;
        u32 th = 0;
        platform::PixelFormat format = platform::PixelFormat::Unknown;
        if (luminance_copy != nullptr && device->DescribeSurface(luminance_readback, tw, th, format)) {
            const u32 row = pitch < luminance_pitch ? pitch : luminance_pitch;
            for (u32 y = 0; y < th; ++y) {
                std::memcpy(luminance_copy + y * luminance_pitch, texels + y * pitch, row);
            }
        }
        device->UnlockTexture(luminance_readback);
    }
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    const float glowPersistence = post_settings[0];
    const float speedBlur = post_settings[1];
    // The passes run in steps: a step's passes do not depend on each other
    // and draw into one storage (MakePassTargets says which), so the
    // renderer does each step as one piece of work. Each pass keeps its
    // inputs, program, constants and states.
    //
    // The software renderer's rule (bench/gl_wait_probe.cpp measures it):
    // a draw that samples a storage that queued, unfinished work draws
    // into, or the storage it draws into itself, first waits for all queued
    // work (a "drain" in the device's counters); a texture barrier does the
    // same. Nothing else waits: a change of target, a flush or a fence
    // costs microseconds, and sampling what finished work drew, or a
    // storage nothing queued draws into, is free. Each piece of work then
    // costs the renderer a fixed hand-over between its threads (a few
    // tenths of a millisecond on a loaded machine, however few its pixels)
    // whether or not anyone waits for it, and the steps are a chain, so the
    // pieces of work (changes of storage) are what to keep few: these ten
    // steps drain nine times (and the first pass waits for the 3D view). An
    // order of eight steps that drained twice less (the glow into a target
    // of its own, beside the box blur) needed two more changes of storage
    // and measured no faster.

    // 1-2: the scene halved, then at a quarter and blurred horizontally.
    FilterTexture(back_buffer_texture, half_view, kPairTaps, kPair, 2, 2);
    FilterTexture(half_view, post_targets[0], kLineTaps, kHorizontal, 2, 2);

    // 3: the metering image's first reduction and the blur's box.
    CopyTexture(post_targets[0], reduction_targets[0], PixelShaderTable::kCopy);
    BeginScreenPasses();
    // The vignette mask stays in the alpha of post targets 2 and 3.
    SetState(RenderState::ColourWriteMask, kWriteColour);
    SetPostTarget(2);
    FilterPostTarget(0, kBoxTaps, kBox, false);

    // 4: the glow (the quarter scene brightened by its glow mask, with a
    // trail of last frame's glow), the blur's vertical pass and the second
    // reduction.
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetPostTarget(0);
    Cache().SetTexture(0, post_targets[0]);
    Cache().SetTexture(1, post_targets[4]);
    PixelShaderTable::Instance().Select(PixelShaderTable::kGlow);
    const float c = Clamp(1.19f * glowPersistence, 0.0f, 0.9f) + 0.1f;
    const float k = 1.0f - 0.2f * glowPersistence;
    SetPixelConstant(0, c, 0.8f * c, 0.7f * c, 0.0f);
    SetPixelConstant(1, k, k, k, 0.0f);
    SetStageFilter(0, oneToOne);
    SetStageFilter(1, oneToOne);
    DrawFullTarget(*device, w, h, nullptr, 2, !FieldRendered());
    SetStageFilter(0, platform::FilterLinear);
    SetStageFilter(1, platform::FilterLinear);
    SetState(RenderState::ColourWriteMask, kWriteColour);
    SetPostTarget(1);
    FilterPostTarget(2, kLineTaps, kVertical, false);
    FilterTexture(reduction_targets[0], reduction_targets[1], kBoxTaps, kBox, 2, 2);

    // 5: the blur's horizontal pass, the glow's box and the third reduction.
    BeginScreenPasses();
    SetState(RenderState::ColourWriteMask, kWriteColour);
    SetPostTarget(2);
    FilterPostTarget(1, kLineTaps, kHorizontal, false);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetPassTarget(glow_mask_target);
    FilterPostTarget(0, kBoxTaps, kBox, false);
    FilterTexture(reduction_targets[1], reduction_targets[2], kBoxTaps, kBox, 2, 2);

    // 6-8 (the luminance targets): the metering image, read back at the
    // start of the next frame, and the glare streaks from the glow mask, to
    // the left and to the right, in passes of step 1, 4 and 16.
    CopyTexture(reduction_targets[2], luminance_readback, PixelShaderTable::kLuminance);
    BeginScreenPasses();
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    const float directions[2] = {-1.0f, 1.0f};
    const u32 streaks[2] = {7, 8};
    const platform::TextureHandle spares[2] = {post_targets[6], streak_spare_target};
    sTap taps[kStreakTaps];
    for (u32 i = 0; i < 2; ++i) {
        StreakTaps(1, directions[i], 0.0f, taps);
        SetPostTarget(streaks[i]);
        FilterPassTarget(glow_mask_target, kStreakTaps, taps, true);
    }
    for (u32 i = 0; i < 2; ++i) {
        StreakTaps(4, directions[i], 0.0f, taps);
        SetPassTarget(spares[i]);
        FilterPostTarget(streaks[i], kStreakTaps, taps, false);
    }
    for (u32 i = 0; i < 2; ++i) {
        StreakTaps(16, directions[i], 0.0f, taps);
        SetPostTarget(streaks[i]);
        FilterPassTarget(spares[i], kStreakTaps, taps, false);
    }

    // 9: the speed-blur feedback (last frame's and the blurred scene,
    // zoomed) and the glow's horizontal pass.
    SetState(RenderState::ColourWriteMask, kWriteColour);
    SetPostTarget(1);
    Cache().SetTexture(0, post_targets[3]);
    Cache().SetTexture(1, post_targets[2]);
    SetStageFilter(0, platform::FilterLinear);
    SetStageFilter(1, platform::FilterLinear);
    PixelShaderTable::Instance().Select(PixelShaderTable::kSpeedBlurMix);
    const float mix = speedBlur < 0.6f ? speedBlur : 0.6f;
    SetPixelConstant(0, mix, mix, mix, mix);
    const float d = SpeedBlurInset(speedBlur, W / 4, H / 4);
    {
        const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
        const float inset[4][2] = {{d, d}, {w - d, d}, {d, h - d}, {w - d, h - d}};
        sPassVertex quad[4];
        for (u32 v = 0; v < 4; ++v) {
            quad[v].x = corners[v][0];
            quad[v].y = corners[v][1];
            for (auto& set : quad[v].t) {
                set[0] = inset[v][0];
                set[1] = inset[v][1];
            }
        }
        // The inset coordinates never pass the centres of the targets' edge
        // texels (d runs from 0 to a quarter of the shorter side): without
        // field rendering's shift the program needs no clamp.
        const u32 inside = FieldRendered() ? 0 : 1;
        Cache().SetTextureStageState(0, TextureStageState::InsideRegion, inside);
        Cache().SetTextureStageState(1, TextureStageState::InsideRegion, inside);
        device->DrawVertices(platform::PrimitiveType::TriangleStrip, quad, 4, PassLayout());
        Cache().SetTextureStageState(0, TextureStageState::InsideRegion, 0);
        Cache().SetTextureStageState(1, TextureStageState::InsideRegion, 0);
    }
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetPostTarget(4);
    FilterPassTarget(glow_mask_target, kLineTaps, kHorizontal, false);

    // 10: the feedback kept for the next frame, the glow's vertical pass
    // added to the glow target, and the streaks summed into its alpha.
    SetState(RenderState::ColourWriteMask, kWriteColour);
    SetPostTarget(3);
    Cache().SetTexture(0, post_targets[1]);
    PixelShaderTable::Instance().Select(PixelShaderTable::kCopy);
    SetStageFilter(0, oneToOne);
    DrawFullTarget(*device, w, h, nullptr, 1, !FieldRendered());
    SetStageFilter(0, platform::FilterLinear);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetPostTarget(kGlowPostTarget);
    SetState(RenderState::BlendEnable, 1);
    SetState(RenderState::BlendOperation, platform::BlendAdd);
    SetState(RenderState::SourceBlend, platform::BlendOne);
    SetState(RenderState::DestinationBlend, platform::BlendOne);
    FilterPostTarget(4, kLineTaps, kVertical, false);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::ColourWriteMask, kWriteAlpha);
    Cache().SetTexture(0, post_targets[7]);
    Cache().SetTexture(1, post_targets[8]);
    PixelShaderTable::Instance().Select(PixelShaderTable::kStreakSum);
    SetStageFilter(0, oneToOne);
    SetStageFilter(1, oneToOne);
    DrawFullTarget(*device, w, h, nullptr, 2, !FieldRendered());
    SetStageFilter(0, platform::FilterLinear);
    SetStageFilter(1, platform::FilterLinear);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    EndScreenPasses();

    if (fcTextureXbox* tv = CastObject<fcTextureXbox>(tv_texture.Get())) {
        const platform::TextureHandle handle = tv->GetPlatformTexture();
        if (handle != 0) {
            CopyTexture(post_targets[2], handle, PixelShaderTable::kTvLook);
        }
    }
    device->KickOff();
    SetStageAddress(1, platform::AddressWrap);
    // The half view's pass has overwritten the depth buffer on the console.
    ViewportOverTarget(W, H);
    device->Clear(platform::kClearDepth | platform::kClearStencil, 0, 1.0f, 0);
    RestoreViewport();
}

void fcGraphicsDeviceXbox::LoadVignette()
{
    FcResourcePtr vignette;
    vignette = LoadResource(FiTextureImage::GetStaticClass(), "graphics/sfx/vignette.fab");
    fcTextureXbox* texture = CastObject<fcTextureXbox>(vignette.Get());
    const platform::TextureHandle handle = texture != nullptr ? texture->GetPlatformTexture() : 0;
    if (handle == 0 || device == nullptr) {
        return;
    }
    SetState(RenderState::ColourWriteMask, kWriteAlpha);
    CopyTexture(handle, post_targets[2], PixelShaderTable::kVignetteCopy);
    CopyTexture(handle, post_targets[3], PixelShaderTable::kVignetteCopy);
    device->KickOff();
    device->BlockOnFence(device->InsertFence());
    SetState(RenderState::ColourWriteMask, kWriteColour);
}

void fcGraphicsDeviceXbox::InitScreenEffects()
{
    LoadVignette();
    // The new reference is taken before the old one goes.
    droplet_texture = LoadResource(fcTextureXbox::GetStaticClass(), "graphics/sfx/water_droplet.fab");
    OpaquePipeline::Instance().LoadWaterTexture();
    FlarePipeline::Instance().LoadTextures();
}

void fcGraphicsDeviceXbox::DrawTextureToScreen(platform::TextureHandle texture)
{
    CopyTexture(texture, back_buffer_texture, PixelShaderTable::kCopy);
}

fsViewRecord* fcGraphicsDeviceXbox::FindViewRecord(const FsViewport& view)
{
    fsViewRecord* found = nullptr;
    for (fsViewRecord& record : view_states) {
        if (record.viewport.x == view.x && record.viewport.y == view.y && record.viewport.width == view.width &&
            record.viewport.height == view.height) {
            found = &record;
            break;
        }
    }
    if (found == nullptr) {
        found = &view_states[0];
        for (fsViewRecord& record : view_states) {
            if (record.last_frame < found->last_frame) {
                found = &record;
            }
        }
        found->viewport = view;
        found->low_level = fsViewRecord::kStartLow;
        found->high_level = fsViewRecord::kStartHigh;
        found->mean_level = fsViewRecord::kStartMean;
    }
    found->last_frame = frame_count;
    return found;
}

void fcGraphicsDeviceXbox::MeasureLuminance(const FsViewport& view, const FsPostProcessSettings& settings,
                                            float* histogram)
{
    for (u32 i = 0; i < kHistogramSize; ++i) {
        histogram[i] = 0.0f;
    }
    float& low = histogram[kHistogramBins];
    float& high = histogram[kHistogramBins + 1];
    float& mean = histogram[kHistogramBins + 2];
    low = FLT_MAX;
    high = -FLT_MAX;
    u32 W = 0;
    u32 H = 0;
    u32 tw = 0;
    u32 th = 0;
    platform::PixelFormat format = platform::PixelFormat::Unknown;
    if (luminance_copy == nullptr || !GetDisplaySize(W, H) ||
        !device->DescribeSurface(luminance_readback, tw, th, format)) {
        return;
    }
    const float f = Clamp(1.0f - settings.metering_fraction, 0.0f, 1.0f);
    const s64 bx = static_cast<s64>(static_cast<float>(tw) * f * 0.5f);
    const s64 by = static_cast<s64>(static_cast<float>(th) * f * 0.5f);
    const s64 x0 = static_cast<s64>(view.x) * tw / W + bx;
    const s64 y0 = static_cast<s64>(view.y) * th / H + by;
    const s64 columns = static_cast<s64>(view.width) * tw / W - 2 * bx;
    const s64 rows = (static_cast<s64>(view.height) * th / H) * 2 / 3 - 2 * by;
    // Only the part of the region that lies on the metering image counts.
    const s64 left = x0 > 0 ? x0 : 0;
    const s64 top = y0 > 0 ? y0 : 0;
    const s64 right = x0 + columns < static_cast<s64>(tw) ? x0 + columns : static_cast<s64>(tw);
    const s64 bottom = y0 + rows < static_cast<s64>(th) ? y0 + rows : static_cast<s64>(th);
    for (s64 r = top; r < bottom; ++r) {
        const u8* row = luminance_copy + r * luminance_pitch;
        for (s64 col = left; col < right; ++col) {
            histogram[row[col]] += 1.0f;
        }
    }
    float sum = 0.0f;
    for (u32 i = 0; i < kHistogramBins; ++i) {
        sum += histogram[i];
    }
    if (sum > 0.0f) {
        float weighted = 0.0f;
        for (u32 i = 0; i < kHistogramBins; ++i) {
            histogram[i] /= sum;
            weighted += static_cast<float>(i) * histogram[i];
        }
        mean = weighted / 255.0f;
    }
    float running = 0.0f;
    for (u32 i = 0; i < kHistogramBins; ++i) {
        running += histogram[i];
        if (running > 0.01f) {
            low = static_cast<float>(i) / 255.0f;
            break;
        }
    }
    running = 0.0f;
    for (u32 i = kHistogramBins; i-- > 0;) {
        running += histogram[i];
        if (running > 0.01f) {
            high = static_cast<float>(i) / 255.0f;
            break;
        }
    }
}

void fcGraphicsDeviceXbox::PostProcess(const FsPostProcessSettings& settings)
{
    post_settings[0] = settings.glow_persistence;
    post_settings[1] = settings.speed_blur;
    fsViewRecord* record = FindViewRecord(viewport);
    record->exposure = settings.default_exposure;
    record->sky_exposure = settings.default_sky_exposure;
    if (settings.auto_exposure) {
        float histogram[kHistogramSize];
        MeasureLuminance(viewport, settings, histogram);
        const float lo = histogram[kHistogramBins];
        const float hi = histogram[kHistogramBins + 1];
        const float mean = histogram[kHistogramBins + 2];
        const float step = settings.adaptation_rate * FcFrameClock::Global().application_frame_seconds;
        MoveTowards(record->low_level, lo, step);
        MoveTowards(record->high_level, hi, step);
        MoveTowards(record->mean_level, mean, step);
        float exposure =
            settings.default_exposure + (settings.exposure_target - record->mean_level) * settings.exposure_gain;
        if (exposure < settings.exposure_min) {
            exposure = settings.exposure_min;
        } else if (exposure > settings.exposure_max) {
            exposure = settings.exposure_max;
        }
        record->exposure = exposure;
        MoveTowards(record->slow_low_level, lo, step / 2.0f);
        MoveTowards(record->slow_high_level, hi, step / 2.0f);
        MoveTowards(record->slow_mean_level, mean, step / 2.0f);
        float sky = settings.default_sky_exposure +
                    (settings.exposure_sky_target - record->slow_mean_level) * settings.exposure_gain;
        if (sky < kLowestSkyExposure) {
            sky = kLowestSkyExposure;
        } else if (sky > settings.exposure_max) {
            sky = settings.exposure_max;
        }
        record->sky_exposure = sky;
    }
    u32 W = 0;
    u32 H = 0;
    if (!open || !GetDisplaySize(W, H)) {
        return;
    }
    const float exposure = record->exposure;
    float e = exposure - 1.0f;
    if (e < 0.02f) {
        e = 0.02f;
    } else if (e > 0.1f) {
        e = 0.1f;
    }
    SetExposureConstant(e);
    // The factor is the float just above 2.5, as the composite was tuned with.
    const float brighten = Clamp((exposure - 1.1f) * 2.5000002f, 0.0f, 1.0f) * 0.5f;
    const float g = brighten < 0.085f ? brighten : 0.085f;

    const bool whole = viewport.width == static_cast<s32>(W) && viewport.height == static_cast<s32>(H);
    // A view that is part of the display reads copies (see
    // sCompositeCopies); one over the whole display reads the originals.
    const platform::TextureHandle originals[sCompositeCopies::kInputs] = {back_buffer_texture, post_targets[3],
                                                                          post_targets[2],
                                                                          post_targets[kGlowPostTarget]};
    const bool fromCopies = !whole && TakeCompositeCopies(viewport);
    const platform::TextureHandle* inputs = fromCopies ? composite_copies.inputs : originals;
    for (u32 stage = 0; stage < sCompositeCopies::kInputs; ++stage) {
        Cache().SetTexture(stage, inputs[stage]);
    }
    fcVertexProgramCache::Get().SelectBuiltIn(kScreenPassProgram);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::DepthEnable, 0);
    SetState(RenderState::StencilEnable, 0);
    SetState(RenderState::FogEnable, 0);
    SetState(RenderState::CullMode, platform::CullNone);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        SetStageFilter(stage, stage == 0 ? platform::FilterPoint : platform::FilterLinear);
        Cache().SetTextureStageState(stage, TextureStageState::MipFilter, platform::FilterNone);
        SetStageAddress(stage, platform::AddressClamp);
    }
    PixelShaderTable::Instance().Select(PixelShaderTable::kComposite);
    const float sb = settings.speed_blur;
    const float df = settings.defocus;
    const FcColour& glare = settings.glare_colour;
    SetPixelConstant(0, sb, sb, sb, 1.0f);
    SetPixelConstant(1, df, df, df, 1.0f);
    SetPixelConstant(2, exposure / 2.0f, exposure / 2.0f, exposure / 2.0f, 1.0f);
    SetPixelConstant(3, glare.r, glare.g, glare.b, 1.0f);
    SetPixelConstant(4, g, g, g, 1.0f);

    const float Wf = static_cast<float>(W);
    const float Hf = static_cast<float>(H);
    const float wf = static_cast<float>(W / 4);
    const float hf = static_cast<float>(H / 4);
    float X0 = 0.0f;
    float X1 = Wf;
    float Y0 = 0.0f;
    float Y1 = Hf;
    float x0 = 0.0f;
    float x1 = wf;
    float y0 = 0.0f;
    float y1 = hf;
    if (!whole) {
        const float x = static_cast<float>(viewport.x);
        const float y = static_cast<float>(viewport.y);
        const float vw = static_cast<float>(viewport.width);
        const float vh = static_cast<float>(viewport.height);
        X0 = std::floor(Wf * (x / Wf));
        X1 = std::floor(Wf * (vw / Wf) + X0);
        Y0 = std::floor(Hf * (y / Hf));
        Y1 = std::floor(Hf * (vh / Hf) + Y0);
        x0 = std::floor(wf * (x / Wf));
        x1 = std::floor(wf * (vw / Wf) + x0);
        y0 = std::floor(hf * (y / Hf));
        y1 = std::floor(hf * (vh / Hf) + y0);
    }
    // The quarter-size targets are regions of a larger storage: the view is
    // drawn in pieces that hold their coordinates at the regions' edges, so
    // the program reads them without a clamp at every pixel (the pictures
    // are the same, and the composite is the frame's largest draw). Field
    // rendering moves pixel centres off the places the pieces are cut at:
    // there the program clamps.
    const bool held = !FieldRendered();
    sPieceAxis across;
    sPieceAxis down;
    across.p0 = X0;
    across.p1 = X1;
    down.p0 = Y0;
    down.p1 = Y1;
    across.c0[0] = X0;
    across.c1[0] = X1;
    down.c0[0] = Y0;
    down.c1[0] = Y1;
    for (u32 s = 1; s < platform::kTextureStages; ++s) {
        across.c0[s] = x0;
        across.c1[s] = x1;
        across.n[s] = held ? wf : 0.0f;
        down.c0[s] = y0;
        down.c1[s] = y1;
        down.n[s] = held ? hf : 0.0f;
        Cache().SetTextureStageState(s, TextureStageState::InsideRegion, held ? 1 : 0);
    }
    if (!held && whole) {
        // One triangle over the display, as before the pieces.
        const float big[3][2] = {{0.0f, -Hf}, {0.0f, Hf}, {2.0f * Wf, Hf}};
        const float small[3][2] = {{0.0f, -hf}, {0.0f, hf}, {2.0f * wf, hf}};
        sPassVertex triangle[3];
        for (u32 v = 0; v < 3; ++v) {
            triangle[v].x = triangle[v].t[0][0] = big[v][0];
            triangle[v].y = triangle[v].t[0][1] = big[v][1];
            for (u32 s = 1; s < platform::kTextureStages; ++s) {
                triangle[v].t[s][0] = small[v][0];
                triangle[v].t[s][1] = small[v][1];
            }
        }
        device->DrawVertices(platform::PrimitiveType::TriangleList, triangle, 3, PassLayout());
    } else {
        sPassVertex pieces[kMostPieceVertices];
        const u32 count = BuildPieces(across, down, pieces);
        if (count != 0) {
            device->DrawVertices(platform::PrimitiveType::TriangleList, pieces, count, PassLayout());
        }
    }
    if (fromCopies) {
        NoteCompositedFromCopies(viewport);
    }

    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        ResetStage(stage);
    }
    SetState(RenderState::AlphaTestEnable, 1);
    SetState(RenderState::FogEnable, 1);
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::ColourWriteMask, kWriteColour);
}

void fcGraphicsDeviceXbox::BeginPrimitives(const FcTransform& transform, const FsCameraFrame& frame,
                                           bool screenSpace)
{
    FcCameraState& camera = FcCameraState::Global;
    camera.SetFrame(frame);
    camera.SetWorldTransform(transform);
    camera.UpdateMatrix(0);
    LoadMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
    fcVertexProgramCache::Get().SelectBuiltIn(screenSpace ? kScreenPrimitivesProgram : kWorldPrimitivesProgram);
    Cache().SetTexture(0, 0);
    SetState(RenderState::DepthFunction, platform::CompareAlways);
    SetState(RenderState::DepthWriteEnable, 0);
    SetState(RenderState::FogEnable, 0);
    in_primitives = screenSpace ? 1 : 0;
}

void fcGraphicsDeviceXbox::EndPrimitives()
{
    SetStageAddress(0, platform::AddressWrap);
    SetStageFilter(0, platform::FilterLinear);
}

void fcGraphicsDeviceXbox::DrawPrimitives(const FsPrimitiveList& list)
{
    static const platform::PrimitiveType kKinds[FsPrimitiveList::kPrimitiveKinds] = {
        platform::PrimitiveType::TriangleList, platform::PrimitiveType::TriangleStrip,
        platform::PrimitiveType::LineList, platform::PrimitiveType::LineStrip, platform::PrimitiveType::PointList};
    const u32 blend = list.GetBlendMode();
    const u32 cull = list.GetCullMode();
    // Codes without a defined effect draw nothing.
    if (device == nullptr || blend >= FsPrimitiveList::kBlendModes || cull >= FsPrimitiveList::kCullModes ||
        list.primitive_kind >= FsPrimitiveList::kPrimitiveKinds || list.vertices == nullptr ||
        list.vertex_count == 0) {
        return;
    }
    FiTextureImage* image = list.texture != nullptr ? list.texture->GetImage() : nullptr;
    if (image != nullptr) {
        const fcTextureXbox* texture = CastObject<fcTextureXbox>(image);
        PixelShaderTable::Instance().Select(PixelShaderTable::kTextureTimesDiffuse);
        Cache().SetTexture(0, texture != nullptr ? texture->GetPlatformTexture() : 0);
        const u32 flags = list.texture->flags;
        SetStageFilter(0, (flags & FsTexture::kFilterOff) ? platform::FilterPoint : platform::FilterLinear);
        Cache().SetTextureStageState(0, TextureStageState::AddressU,
                                     (flags & FsTexture::kClampU) ? platform::AddressClamp : platform::AddressWrap);
        Cache().SetTextureStageState(0, TextureStageState::AddressV,
                                     (flags & FsTexture::kClampV) ? platform::AddressClamp : platform::AddressWrap);
    } else {
        PixelShaderTable::Instance().Select(PixelShaderTable::kDiffuse);
        Cache().SetTexture(0, 0);
    }
    if (blend == FsPrimitiveList::kBlendOff) {
        SetState(RenderState::BlendEnable, 0);
    } else {
        SetState(RenderState::SourceBlend, platform::BlendSourceAlpha);
        SetState(RenderState::DestinationBlend,
                 blend == FsPrimitiveList::kBlendAdditive ? platform::BlendOne : platform::BlendInvSourceAlpha);
        SetState(RenderState::BlendEnable, 1);
    }
    static const u32 kCulls[FsPrimitiveList::kCullModes] = {platform::CullNone, platform::CullClockwise,
                                                           platform::CullCounterClockwise};
    SetState(RenderState::CullMode, kCulls[cull]);
    device->DrawVertices(kKinds[list.primitive_kind], list.vertices, list.vertex_count, PrimitiveLayout());
}

