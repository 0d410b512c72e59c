/*
 * Tracks the texture on each stage, skips repeated binds and counts the others as full or
 * address-only. The format class one bind leaves on a stage decides how the next is counted. Binds
 * go out through RenderStateCache, with handle 0 for the placeholder.
 */
#include "graphics/xbox/renderer/fcTextureStageCache.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"

fcTextureStageCache& fcTextureStageCache::Get()
{
    static fcTextureStageCache s_cache;
    return s_cache;
}

fcTextureStageCache::fcTextureStageCache() = default;

void fcTextureStageCache::Forget()
{
    for (sStage& s : m_stages) {
        s = sStage{};
    }
}

bool fcTextureStageCache::ShowsPlaceholder(u32 stage) const
{
    return stage < platform::kTextureStages && m_stages[stage].known && m_stages[stage].texture == nullptr;
}

void fcTextureStageCache::SetStageTexture(const fcTextureXbox* texture, u32 stage)
{
    if (stage >= platform::kTextureStages) {
        return;
    }
    // Turned into null before the comparison, so it matches a stage that already shows the
    // placeholder.
    if (texture != nullptr && texture->texture.texels == nullptr) {
        texture = nullptr;
    }
    sStage& s = m_stages[stage];
    // After Forget the texture is null as well; without the known flag a null bind would then be
    // skipped.
    if (s.known && s.texture == texture) {
        return;
    }
    RenderStateCache& cache = RenderStateCache::Instance();
    const platform::TextureHandle handle = texture != nullptr ? texture->GetPlatformTexture() : 0;
    // The mask 0xF4 drops bits 0, 1 and 3, so formats that differ only there share a class.
    const u32 formatClass = texture != nullptr ? (texture->texture.format & kFormatClassMask) : 0;
    const bool linear = texture != nullptr && texture->texture.size != 0;
    if (linear) {
        ++full_binds;
        s.format_class = 0;
    } else if (s.known && formatClass == s.format_class) {
        ++address_binds;
    } else {
        ++full_binds;
        s.format_class = formatClass;
    }
    // Our platform binds by handle either way; the counts above tell what
    // the console's command stream would have carried.
    cache.SetTexture(stage, handle);
    s.texture = texture;
    s.known = true;
}

void fcTextureStageCache::Unbind(const fcTextureXbox* texture)
{
    if (texture == nullptr) {
        return;
    }
    for (u32 stage = 0; stage < platform::kTextureStages; ++stage) {
        if (m_stages[stage].known && m_stages[stage].texture == texture) {
            SetStageTexture(nullptr, stage);
        }
    }
}
