/*
 * Holds back redundant state changes: a setter compares the value with the one set last and passes
 * only a difference to the attached device. Attach and Detach both forget the remembered values
 * first, so nothing set for one device suppresses a set on the next. The default texture needs a
 * fixed order: created after Attach, since SetTexture swaps it in for handle 0, and given back by
 * ReleaseTextureStages before Detach, which drops the handle without releasing it.
 */
#include "graphics/xbox/renderer/RenderStateCache.h"

#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"

using platform::RenderState;
using platform::TextureStageState;

RenderStateCache& RenderStateCache::Instance()
{
    static RenderStateCache s_cache;
    static bool s_ready = false;
    // Static storage starts zeroed and 0 is a real value for many states, so without this first
    // Forget a set to 0 would pass for a repeat and not be sent.
    if (!s_ready) {
        s_cache.Forget();
        s_ready = true;
    }
    return s_cache;
}

void RenderStateCache::Forget()
{
    for (u32& s : m_states) {
        s = kUnknown;
    }
    for (auto& stage : m_stageStates) {
        for (u32& s : stage) {
            s = kUnknown;
        }
    }
    for (u32 i = 0; i < platform::kTextureStages; ++i) {
        m_textures[i] = 0;
        // Textures and the pixel program need a separate known flag, because 0 and null are values
        // a caller can bind.
        m_texturesKnown[i] = false;
    }
    m_pixelProgram = nullptr;
    m_pixelProgramKnown = false;
    fcStreamCache::Get().Forget();
    fcTextureStageCache::Get().Forget();
}

void RenderStateCache::Attach(platform::GraphicsDevice* device)
{
    Forget();
    m_device = device;
    m_defaultTexture = 0;
}

void RenderStateCache::Detach()
{
    Forget();
    m_device = nullptr;
    m_defaultTexture = 0;
}

void RenderStateCache::SetRenderState(RenderState state, u32 value)
{
    const u32 i = static_cast<u32>(state);
    if (i >= kStates || m_states[i] == value) {
        return;
    }
    // Remembered with or without a device; the range test above comes first so that a bad state
    // never indexes the array.
    m_states[i] = value;
    if (m_device != nullptr) {
        m_device->SetRenderState(state, value);
    }
}

void RenderStateCache::SetTextureStageState(u32 stage, TextureStageState state, u32 value)
{
    const u32 i = static_cast<u32>(state);
    if (stage >= platform::kTextureStages || i >= kStageStates || m_stageStates[stage][i] == value) {
        return;
    }
    m_stageStates[stage][i] = value;
    if (m_device != nullptr) {
        m_device->SetTextureStageState(stage, state, value);
    }
}

void RenderStateCache::SetTexture(u32 stage, platform::TextureHandle texture)
{
    if (stage >= platform::kTextureStages) {
        return;
    }
    // Swapped before the comparison, so the cache holds what is really bound: with default texture
    // 7, setting 0 and then 7 on a stage sends one change at most.
    const platform::TextureHandle bound = texture != 0 ? texture : m_defaultTexture;
    if (m_texturesKnown[stage] && m_textures[stage] == bound) {
        return;
    }
    m_textures[stage] = bound;
    m_texturesKnown[stage] = true;
    if (m_device != nullptr) {
        m_device->SetTexture(stage, bound);
    }
}

void RenderStateCache::SetPixelProgram(const platform::CombinerProgram* program)
{
    // Compares addresses, not contents: a program edited in place and selected again is not sent.
    if (m_pixelProgramKnown && m_pixelProgram == program) {
        return;
    }
    m_pixelProgram = program;
    m_pixelProgramKnown = true;
    if (m_device != nullptr) {
        m_device->SetPixelProgram(program);
    }
}

void RenderStateCache::SetPixelConstant(u32 index, const float value[4])
{
    // Constants are not remembered: each call is sent, and one made with no device is lost.
    if (m_device != nullptr) {
        m_device->SetPixelConstant(index, value);
    }
}

u32 RenderStateCache::GetRenderState(RenderState state) const
{
    const u32 i = static_cast<u32>(state);
    return i < kStates ? m_states[i] : kUnknown;
}

u32 RenderStateCache::GetTextureStageState(u32 stage, TextureStageState state) const
{
    const u32 i = static_cast<u32>(state);
    return stage < platform::kTextureStages && i < kStageStates ? m_stageStates[stage][i] : kUnknown;
}

platform::TextureHandle RenderStateCache::GetTexture(u32 stage) const
{
    return stage < platform::kTextureStages ? m_textures[stage] : 0;
}

bool RenderStateCache::CreateDefaultTexture()
{
    if (m_device == nullptr) {
        return false;
    }
    // A handle of 0 after a failed creation lets a later call try again, while repeated calls
    // after a success keep the one texture.
    if (m_defaultTexture == 0) {
        const u32 zero = 0;
        m_defaultTexture = m_device->CreateTexture(1, 1, platform::PixelFormat::A8R8G8B8, &zero);
    }
    return m_defaultTexture != 0;
}

void RenderStateCache::ReleaseTextureStages()
{
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        SetTexture(stage, 0);
    }
    if (m_device != nullptr && m_defaultTexture != 0) {
        // The stages keep their binding in the platform until replaced; the
        // cache forgets them so that the next bind is sent.
        for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
            // Bypasses SetTexture, which would turn 0 back into the default texture that is
            // released below.
            m_device->SetTexture(stage, 0);
            m_texturesKnown[stage] = false;
        }
        m_device->ReleaseTexture(m_defaultTexture);
    }
    m_defaultTexture = 0;
}

void SetDefaultRenderStates()
{
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetRenderState(RenderState::DepthEnable, 1);
    // Less-or-equal lets a later pass draw the same geometry again at the same depth.
    cache.SetRenderState(RenderState::DepthFunction, platform::CompareLessEqual);
    cache.SetRenderState(RenderState::DepthWriteEnable, 1);
    cache.SetRenderState(RenderState::AlphaTestEnable, 1);
    // With reference 0 this drops pixels whose alpha is 0 and keeps the rest, even 1 of 255.
    cache.SetRenderState(RenderState::AlphaFunction, platform::CompareNotEqual);
    cache.SetRenderState(RenderState::AlphaReference, 0);
    cache.SetRenderState(RenderState::BlendEnable, 0);
    // Both factors zero would give black, so a pass that enables blending must set its own.
    cache.SetRenderState(RenderState::SourceBlend, platform::BlendZero);
    cache.SetRenderState(RenderState::DestinationBlend, platform::BlendZero);
    cache.SetRenderState(RenderState::BlendOperation, platform::BlendAdd);
    cache.SetRenderState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    cache.SetRenderState(RenderState::StencilEnable, 0);
    cache.SetRenderState(RenderState::CullMode, platform::CullCounterClockwise);
    cache.SetRenderState(RenderState::FogEnable, 0);
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        cache.SetTextureStageState(stage, TextureStageState::AddressU, platform::AddressWrap);
        cache.SetTextureStageState(stage, TextureStageState::AddressV, platform::AddressWrap);
        cache.SetTextureStageState(stage, TextureStageState::MagFilter, platform::FilterLinear);
        cache.SetTextureStageState(stage, TextureStageState::MinFilter, platform::FilterLinear);
        cache.SetTextureStageState(stage, TextureStageState::MipFilter, platform::FilterLinear);
        cache.SetTextureStageState(stage, TextureStageState::MaxMipLevel, 0);
        cache.SetTextureStageState(stage, TextureStageState::TexCoordIndex, stage);
    }
}

platform::FormatBits GetFormatBits(platform::PixelFormat format)
{
    return platform::DescribeFormat(format);
}
