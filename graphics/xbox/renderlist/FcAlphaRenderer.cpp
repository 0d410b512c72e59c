/*
 * Draws a frame's blended entries in two passes over one sorted list. Collect filters and sorts;
 * the mask pass then walks the list backwards and writes only depth, for surfaces whose pixel
 * program number is 3 and which have a texture. The blended pass walks it forwards with depth
 * writes off and lets each renderable draw itself. Both passes put the entry's world transform
 * into the global camera state first, because the uploaded matrix is derived from it.
 */
#include "graphics/xbox/renderlist/FcAlphaRenderer.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/xbox/renderer/LightConstants.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/RenderStateSupport.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/renderlist/FcSceneRenderer.h"
#include "graphics/xbox/renderlist/RenderMarkers.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "scene/items/FiRenderContext.h"

#include <algorithm>

namespace {

using platform::RenderState;

// An entry without a context or transform gets a default-made one, so the previous entry's world
// transform does not carry over.
void MakeCurrent(const FsRenderEntry& e)
{
    FcCameraState& camera = FcCameraState::Global;
    const FcTransform* world = e.context != nullptr ? e.context->GetTransform() : nullptr;
    camera.SetWorldTransform(world != nullptr ? *world : FcTransform{});
}

} // namespace

FcAlphaRenderer& FcAlphaRenderer::Get()
{
    static FcAlphaRenderer renderer;
    return renderer;
}

// Takes a blend flag, a kind flag and no water flag together: an additive surface passes, the same
// surface marked as water does not.
bool FcAlphaRenderer::IsBlended(u32 flags)
{
    return (flags & (kRenderAdditive | kRenderBlended)) != 0 &&
           (flags & (kRenderSurface | kRenderCustom | kRenderParticle)) != 0 && (flags & kRenderWater) == 0;
}

u32 FcAlphaRenderer::Collect(const FsRenderEntry* entries, u32 count, const FsRenderEntry* out[kCapacity])
{
    u32 n = 0;
    // Collecting stops at the capacity before anything is sorted, so list order, not distance,
    // decides which entries are left out.
    for (u32 i = 0; i < count && n < kCapacity; ++i) {
        if (IsBlended(entries[i].renderable->type_tag)) {
            out[n++] = &entries[i];
        }
    }
    // Within one priority a far key of 900 comes before one of 400. Entries equal in both have no
    // fixed order, as std::sort is not stable.
    std::sort(out, out + n, [](const FsRenderEntry* a, const FsRenderEntry* b) {
        const s32 pa = RenderPriority(a->renderable->type_tag);
        const s32 pb = RenderPriority(b->renderable->type_tag);
        if (pa != pb) {
            return pa < pb;
        }
        return a->far_key > b->far_key;
    });
    return n;
}

void FcAlphaRenderer::RenderAlpha(const FsRenderEntry* entries, u32 count, const FsLightingSet& lighting,
                                  const FsRenderEnvironment& environment)
{
    RenderMarkers::Begin(0xFF7F9F7F, "Alpha pipeline");
    // Static storage keeps 1024 pointers off the stack, and it is shared between calls, so calls
    // must not nest or overlap.
    static const FsRenderEntry* list[kCapacity];
    const u32 n = Collect(entries, count, list);
    m_maskCount = 0;
    m_drawnCount = 0;
    FcCameraState& camera = FcCameraState::Global;
    platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();

    RenderMarkers::Begin(0xFF7F9F5F, "Alpha masks");
    // With colour writes off this pass leaves only depth. The alpha test keeps texels of at least
    // 239 out of 255, about 94 percent opaque.
    SetState(RenderState::ColourWriteMask, 0);
    SetState(RenderState::DepthWriteEnable, 1);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 1);
    SetState(RenderState::AlphaFunction, platform::CompareGreaterEqual);
    SetState(RenderState::AlphaReference, kMaskReference);
    SetState(RenderState::FogEnable, 0);
    SetStageFilters(platform::FilterPoint);
    bool maskProgramsSet = false;
    // Backwards through a far-to-near list, so within a priority the nearest surfaces lay down
    // depth first. With n = 0 the body is not entered.
    for (u32 k = n; k-- > 0;) {
        const FsRenderEntry& e = *list[k];
        const u32 flags = e.renderable->type_tag;
        fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e.renderable);
        // Additive surfaces only add light and hide nothing behind them, so they leave no depth.
        if ((flags & kRenderSurface) == 0 || (flags & kRenderAdditive) != 0 || surface == nullptr) {
            continue;
        }
        fcShaderXbox* shader = CastObject<fcShaderXbox>(surface->p_shader);
        fcPixelShader* pixel = shader != nullptr ? CastObject<fcPixelShader>(shader->p_pixel_shader) : nullptr;
        if (pixel == nullptr || pixel->pixel_program != 3 || pixel->texture_0.GetImage() == nullptr) {
            continue;
        }
        // Selected at the first mask drawn, so a frame without masks switches no programs here.
        if (!maskProgramsSet) {
            PixelShaderTable::GetPixelProgramTable().Select(PixelShaderTable::kVignetteCopy);
            fcVertexProgramCache::Get().SelectBuiltIn(3);
            maskProgramsSet = true;
        }
        SetState(RenderState::CullMode, fcShaderXbox::PlatformCull(shader->cull_mode));
        BindStageTexture(0, pixel->texture_0);
        MakeCurrent(e);
        camera.UpdateMatrix(0);
        SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        fcStreamCache::Get().Bind(0, &surface->vertices);
        if (device != nullptr && surface->indices.GetIndexCount() != 0) {
            device->RunPushBuffer(surface->indices.GetIndices(), surface->indices.GetIndexCount());
        }
        ++m_maskCount;
    }
    RenderMarkers::End();

    // The masks' depth now hides blended texels behind nearly opaque ones. The less-or-equal test
    // still lets a masked texel be drawn at its own depth.
    SetState(RenderState::DepthWriteEnable, 0);
    SetState(RenderState::ColourWriteMask, 0x7);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::BlendEnable, 1);
    SetState(RenderState::AlphaTestEnable, 1);
    // The greater-or-equal function stays from the mask pass, so a reference of 0 lets every alpha
    // through.
    SetState(RenderState::AlphaReference, 0);
    SetStageFilters(platform::FilterPoint);
    // The fog half: colour (three words), start, end.
    m_fogStartKey = DepthKey(environment.first[3]);
    LightConstants::Get().SetDefaultLightConstants();
    const bool fog = (environment.first_flag & 0xFF) != 0;
    for (u32 k = 0; k < n; ++k) {
        const FsRenderEntry& e = *list[k];
        // An entry whose far key lies below the fog start key is drawn without fog. When the
        // environment has none, the 0 set before the mask pass stands.
        if (fog) {
            SetState(RenderState::FogEnable, e.far_key >= m_fogStartKey ? 1 : 0);
        }
        MakeCurrent(e);
        camera.UpdateMatrix(0);
        SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        if (e.model != nullptr && e.model->shader_constant_groups != 0) {
            UploadConstantGroups(e, lighting, e.model->shader_constant_groups);
        }
        e.renderable->Render(e.context);
        ++m_drawnCount;
    }
    // Colour writes stay on red, green and blue: what is drawn after the
    // list (2D over a preview, before the end of 3D) must not write the glow
    // mask that the end of 3D reads from alpha.
    SetState(RenderState::DepthWriteEnable, 1);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 0);
    RenderMarkers::End();
}
