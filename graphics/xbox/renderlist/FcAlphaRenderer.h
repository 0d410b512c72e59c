#pragma once

#include "graphics/xbox/renderlist/FsLightingSet.h"
#include "graphics/xbox/renderlist/FsRenderEntry.h"

struct FsRenderEnvironment;

// The blended entries of a frame (additive and alpha surfaces, custom and
// particle renderables) drawn back to front after a depth-only pass of the
// nearly opaque texels of alpha-tested surfaces. Water is the water pass's.
class FcAlphaRenderer {
public:
    static constexpr u32 kCapacity = 1024;
    static constexpr u32 kMaskReference = 239;

    static FcAlphaRenderer& Get();

    static bool IsBlended(u32 flags);
    // Collects the blended entries in list order (at most kCapacity) and
    // sorts them: priority ascending, then far key descending.
    static u32 Collect(const FsRenderEntry* entries, u32 count, const FsRenderEntry* out[kCapacity]);

    void RenderAlpha(const FsRenderEntry* entries, u32 count, const FsLightingSet& lighting,
                     const FsRenderEnvironment& environment);

    u32 GetFogStartKey() const { return m_fogStartKey; }
    // What the last run drew: entries of the mask pass, then of the blended
    // pass, in drawing order (tests).
    u32 GetLastMaskCount() const { return m_maskCount; }
    u32 GetLastDrawnCount() const { return m_drawnCount; }

private:
    FcAlphaRenderer() = default;

    u32 m_fogStartKey = 0;
    u32 m_maskCount = 0;
    u32 m_drawnCount = 0;
};
