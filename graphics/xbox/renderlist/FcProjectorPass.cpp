#include "graphics/xbox/renderlist/FcProjectorPass.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/renderlist/RenderMarkers.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "scene/items/FiRenderContext.h"

namespace {

using platform::RenderState;

u32 g_lastRedraws = 0;
u32 g_lastProgram = 0;

constexpr float kBias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};

void SetState(RenderState state, u32 value)
{
    RenderStateCache::Instance().SetRenderState(state, value);
}

void SetAddressing(u32 mode)
{
    for (u32 s = 0; s < platform::kTextureStages; ++s) {
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::AddressU, mode);
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::AddressV, mode);
    }
}

} // namespace

void FcProjectorPass::TextureMatrix(const FsProjector& projector, float out[16])
{
    float view[16];
    projector.transform.ToMatrix4x4(view);
    float lens[16];
    Matrix4x4Multiply(lens, view, projector.projection);
    Matrix4x4Multiply(out, lens, kBias);
}

void FcProjectorPass::SelectVisible(const FsLightingSet& lighting, Visible& out)
{
    out.count = 0;
    for (u32 i = 0; i < lighting.projector_count && out.count < 4; ++i) {
        const FsProjector& p = lighting.projectors[i];
        // A projector whose placement could not be built (no width) casts
        // nothing.
        if (p.intensity > kMinimumIntensity && p.width > 0.0f &&
            FcCameraState::Global.IsSphereVisible(p.position, p.radius)) {
            out.projectors[out.count] = &p;
            TextureMatrix(p, out.texture_matrices[out.count]);
            ++out.count;
        }
    }
}

u32 FcProjectorPass::GetLastRedrawCount()
{
    return g_lastRedraws;
}

u32 FcProjectorPass::GetLastProgram()
{
    return g_lastProgram;
}

void FcProjectorPass::Render(const FcSceneRenderer::Bin& bin, const FsLightingSet& lighting)
{
    g_lastRedraws = 0;
    Visible visible;
    SelectVisible(lighting, visible);
    g_lastProgram = PixelProgramFor(visible.count);
    RenderMarkers::Begin(0xFF3F1F1F, "Projectors (%u)", visible.count);
    if (visible.count == 0 || PixelShaderTable::Instance().Get(g_lastProgram) == nullptr) {
        RenderMarkers::End();
        return;
    }
    SetState(RenderState::BlendEnable, 1);
    SetState(RenderState::ColourWriteMask, 0x7);
    SetState(RenderState::AlphaTestEnable, 1);
    SetState(RenderState::AlphaReference, 0);
    SetState(RenderState::DepthWriteEnable, 0);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    // Outside the projected area the texture reads as transparent black, so a
    // shadow never smears its edge texels over the rest of the ground.
    SetAddressing(platform::AddressBorder);
    // The scenery's vertices are read in the layout of the lit program.
    fcVertexProgramCache::Get().SelectBuiltInWithLayout(10, 6);
    PixelShaderTable::Instance().Select(g_lastProgram);

    const FsProjector& first = *visible.projectors[0];
    const float tint[4] = {first.colour.r, first.colour.g, first.colour.b, 1.0f};
    RenderStateCache::Instance().SetPixelConstant(0, tint);
    SetState(RenderState::SourceBlend, platform::BlendSourceAlpha);
    SetState(RenderState::DestinationBlend, first.additive != 0 ? platform::BlendOne : platform::BlendInvSourceAlpha);
    float rows[12] = {};
    for (u32 j = 0; j < visible.count; ++j) {
        rows[j] = visible.projectors[j]->intensity;
        rows[4 + j] = visible.projectors[j]->near - 5.0f;
        rows[8 + j] = visible.projectors[j]->far;
    }
    SetVertexConstant(2, rows, 3);

    FcCameraState& camera = FcCameraState::Global;
    for (u32 i = 0; i < bin.count; ++i) {
        const FsRenderEntry& e = *bin.entries[i];
        fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e.renderable);
        if ((e.kind & 1) == 0 || surface == nullptr || (surface->type_tag & kRenderReceivesProjectors) == 0) {
            continue;
        }
        const FcTransform* world = e.context != nullptr ? e.context->GetTransform() : nullptr;
        const FcTransform placed = world != nullptr ? *world : FcTransform{};
        bool hit = false;
        float matrices[4 * 16] = {};
        for (u32 j = 0; j < 4; ++j) {
            if (j >= visible.count || FsProjector::IsBoxOutside(*visible.projectors[j], surface->GetBoundingBox(), placed)) {
                fcTextureStageCache::Get().SetStageTexture(nullptr, j);
                continue;
            }
            if (e.kind == kEntryStaticIdentity) {
                std::copy(visible.texture_matrices[j], visible.texture_matrices[j] + 16, matrices + 16 * j);
            } else {
                float toWorld[16];
                placed.ToMatrix4x4(toWorld);
                Matrix4x4Multiply(matrices + 16 * j, toWorld, visible.texture_matrices[j]);
            }
            FsTexture texture;
            texture.image = visible.projectors[j]->texture;
            BindStageTexture(j, texture);
            // Binding applies the slot's own wrap or clamp; a projection keeps
            // the border.
            RenderStateCache::Instance().SetTextureStageState(j, platform::TextureStageState::AddressU,
                                                              platform::AddressBorder);
            RenderStateCache::Instance().SetTextureStageState(j, platform::TextureStageState::AddressV,
                                                              platform::AddressBorder);
            hit = true;
        }
        if (!hit) {
            continue;
        }
        LoadMatrices(13, matrices, 4);
        camera.SetWorldTransform(e.kind == kEntryStaticIdentity ? FcTransform{} : placed);
        camera.UpdateMatrix(0);
        LoadMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        fcStreamCache::Get().Bind(0, &surface->vertices);
        if (platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
            device != nullptr && surface->indices.GetIndexCount() != 0) {
            device->RunPushBuffer(surface->indices.GetIndices(), surface->indices.GetIndexCount());
        }
        ++g_lastRedraws;
    }
    for (u32 j = 0; j < 4; ++j) {
        fcTextureStageCache::Get().SetStageTexture(nullptr, j);
    }
    SetAddressing(platform::AddressWrap);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 0);
    RenderMarkers::End();
}
