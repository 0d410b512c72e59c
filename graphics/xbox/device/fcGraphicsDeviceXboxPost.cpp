// The end of 3D of the console device: the scene halved and blurred, speed
// blur, glow, glare, the metering image; and the screen passes it is made of.
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/ScreenPassSupport.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/fcLensFlareTextures.h"
#include "graphics/xbox/renderer/OpaquePipeline.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

#include <cmath>
#include <cstring>

namespace {

using namespace xboxscreen;

// The glare of the streaks falls off by this factor a texel.
constexpr float kStreakWeight = 0.55f;
constexpr float kStreakFalloff = 0.85f;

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
    PixelShaderTable::GetPixelProgramTable().Select(program);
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
            PixelShaderTable::GetPixelProgramTable().GetFilterKernel(SignMask(taps + first, group), false, group));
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
            PixelShaderTable::GetPixelProgramTable().GetFilterKernel(SignMask(taps + first, group), sampleAlpha, group));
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
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kGlow);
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
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kSpeedBlurMix);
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
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kCopy);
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
    PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kStreakSum);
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
    fcLensFlareTextures::Get().Load();
}

void fcGraphicsDeviceXbox::DrawTextureToScreen(platform::TextureHandle texture)
{
    CopyTexture(texture, back_buffer_texture, PixelShaderTable::kCopy);
}
