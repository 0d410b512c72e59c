#include "graphics/xbox/renderlist/FcSceneRenderer.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/xbox/renderer/LightConstants.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/renderlist/FcProjectorPass.h"
#include "graphics/xbox/renderlist/RenderMarkers.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "scene/items/FiRenderContext.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

using platform::RenderState;

void SetState(RenderState state, u32 value)
{
    RenderStateCache::Instance().SetRenderState(state, value);
}

void SetStageFilters(u32 mip)
{
    for (u32 s = 0; s < platform::kTextureStages; ++s) {
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::MagFilter,
                                                          platform::FilterLinear);
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::MinFilter,
                                                          platform::FilterLinear);
        RenderStateCache::Instance().SetTextureStageState(s, platform::TextureStageState::MipFilter, mip);
    }
}

} // namespace

void UploadConstantGroups(const FsRenderEntry& entry, const FsLightingSet& lighting, u8 groups)
{
    FcCameraState& camera = FcCameraState::Global;
    if ((groups & 1) != 0) {
        // Static scenery always takes the default light; others the nearest
        // light whose range holds the centre of their box.
        const FsLight* best = nullptr;
        if (lighting.light_count != 0 && (entry.kind & 1) == 0 && entry.renderable != nullptr) {
            const FcBoundingBox& box = entry.renderable->GetBoundingBox();
            const FcVector centre{box.xmin + 0.5f * (box.xmax - box.xmin), box.ymin + 0.5f * (box.ymax - box.ymin),
                                  box.zmin + 0.5f * (box.zmax - box.zmin)};
            const FcVector world = camera.world_transform.TransformPoint(centre);
            float bestDistance = FLT_MAX;
            for (u32 i = 0; i < lighting.light_count; ++i) {
                const FsLight& light = lighting.lights[i];
                const FcVector d = world - light.position;
                if (std::fabs(d.x) > light.range || std::fabs(d.y) > light.range || std::fabs(d.z) > light.range) {
                    continue;
                }
                const float distance = d.LengthSquared();
                if (distance <= light.range * light.range && distance < bestDistance) {
                    bestDistance = distance;
                    best = &light;
                }
            }
        }
        if (best != nullptr) {
            FsRenderLight light;
            light.colour = best->colour;
            light.second_colour = best->colour;
            light.position = best->position;
            light.range = best->range;
            LightConstants::Get().SetLightConstants(&light);
        } else {
            LightConstants::Get().SetLightConstants(nullptr);
        }
    }
    if ((groups & 2) != 0) {
        camera.UpdateTransform(1);
        const FcVector eye = camera.inverse_world.TransformPoint(camera.frame.position);
        const float values[4] = {eye.x, eye.y, eye.z, 1.0f};
        SetVertexConstant(4, values, 1);
    }
    if ((groups & 3) != 0) {
        SetVertexTransforms(kWorldRowsSlot, &camera.world_transform, 1);
    }
}

FcSceneRenderer& FcSceneRenderer::Get()
{
    static FcSceneRenderer renderer;
    return renderer;
}

void FcSceneRenderer::ComputeBounds(float farPlane, u32 bounds[kDistanceBins])
{
    const double b = farPlane > 0.0f ? 429496729600.0 / static_cast<double>(farPlane) : 4294967295.0;
    const u64 base = b >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u64>(b);
    // Computed in 64 bits and held below the key of "at or beyond far", so
    // that the bins stay near to far whatever the far plane: such keys only
    // reach the last bin.
    for (u32 i = 0; i + 1 < kDistanceBins; ++i) {
        const u64 bound = base << i;
        bounds[i] = bound >= 0x7FFFFFFEu ? 0x7FFFFFFEu : static_cast<u32>(bound);
    }
    bounds[kDistanceBins - 1] = 0x7FFFFFFFu;
}

bool FcSceneRenderer::IsOpaque(u32 flags)
{
    return (flags & (kRenderOpaque | kRenderSurface)) != 0 && (flags & (kRenderAdditive | kRenderBlended)) == 0;
}

void FcSceneRenderer::Classify(const FsRenderEntry* entries, u32 count, float farPlane, Bins& out)
{
    u32 bounds[kDistanceBins];
    ComputeBounds(farPlane, bounds);
    for (u32 i = 0; i < kBins; ++i) {
        out.bins[i].count = 0;
        out.bins[i].bound = i < kDistanceBins ? bounds[i] : 0;
    }
    for (u32 i = 0; i < count; ++i) {
        const FsRenderEntry& e = entries[i];
        const u32 flags = e.renderable->type_tag;
        if (IsOpaque(flags)) {
            if ((e.kind & 1) != 0) {
                // Keys beyond the last bound still belong to the last bin.
                u32 bin = kDistanceBins - 1;
                for (u32 b = 0; b < kDistanceBins; ++b) {
                    if (bounds[b] >= e.near_key) {
                        bin = b;
                        break;
                    }
                }
                out.bins[bin].Add(&e);
            } else if (e.kind == kEntryUnculled) {
                out.bins[kBackgroundBin].Add(&e);
            } else {
                out.bins[kDynamicBin].Add(&e);
            }
        }
    }
    for (u32 i = 0; i < count; ++i) {
        if (IsWater(entries[i].renderable->type_tag)) {
            out.bins[kWaterList].Add(&entries[i]);
        }
    }
}

void FcSceneRenderer::DrawEntry(const FsRenderEntry& e, const FsLightingSet* lighting,
                                const FiRenderContext*& lastContext, u32& uploadedGroups)
{
    fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e.renderable);
    FcCameraState& camera = FcCameraState::Global;
    if (e.context != lastContext) {
        const FcTransform* world = e.context != nullptr ? e.context->GetTransform() : nullptr;
        camera.SetWorldTransform(world != nullptr ? *world : FcTransform{});
        camera.UpdateMatrix(0);
        LoadMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        ++m_matrixUploads;
        lastContext = e.context;
        uploadedGroups = 0;
    }
    if (surface == nullptr) {
        // Whole renderables (custom ones in the opaque classes) draw
        // themselves.
        e.renderable->Render(e.context);
        return;
    }
    fcSoftModelXbox* soft = (e.model != nullptr && (e.model->type_tag & kRenderSkinned) != 0)
                                ? CastObject<fcSoftModelXbox>(e.model)
                                : nullptr;
    if (soft != nullptr) {
        soft->BindMorphTargets(surface);
    }
    const u32 groups = e.model != nullptr ? (e.model->shader_constant_groups & ~uploadedGroups) : 0;
    if (groups != 0 && lighting != nullptr) {
        UploadConstantGroups(e, *lighting, static_cast<u8>(groups));
        uploadedGroups |= groups;
    }
    surface->Render(e.context);
    ++m_surfacesDrawn;
    if (soft != nullptr) {
        for (u32 s = 1; s <= 3; ++s) {
            fcStreamCache::Get().Unbind(s);
        }
    }
}

void FcSceneRenderer::RenderBin(const Bin& bin, const FsLightingSet& lighting, const FsRenderEnvironment& environment)
{
    LightConstants::Get().SetDefaultLightConstants();
    const FiRenderContext* lastContext = reinterpret_cast<const FiRenderContext*>(~uintptr_t(0));
    u32 uploaded = 0;
    const bool fog = (environment.first_flag & 0xFF) != 0;
    for (u32 i = 0; i < bin.count; ++i) {
        const FsRenderEntry& e = *bin.entries[i];
        if (fog) {
            SetState(RenderState::FogEnable, e.far_key >= m_fogStartKey ? 1 : 0);
        }
        DrawEntry(e, &lighting, lastContext, uploaded);
    }
}

void FcSceneRenderer::RenderOpaque(const FsRenderEntry* entries, u32 count, const FsLightingSet& lighting,
                                   const FsRenderEnvironment& environment)
{
    RenderMarkers::Begin(0xFF7F7F9F, "Opaque pipeline (%u instances)", count);
    static Bins bins;
    Classify(entries, count, FcCameraState::Global.viewport.far, bins);

    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetStageFilters(platform::FilterLinear);
    // The fog half: colour (three words), start, end.
    m_fogStartKey = DepthKey(environment.first[3]);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::DepthWriteEnable, 1);

    for (u32 b = 0; b < kDistanceBins; ++b) {
        RenderMarkers::Begin(0xFF1F1F3F, "Render bin %u", b);
        RenderBin(bins.bins[b], lighting, environment);
        RenderMarkers::End();
    }
    SetState(RenderState::ColourWriteMask, 0x7);
    FcProjectorPass::Render(bins.bins[0], lighting);
    FcProjectorPass::Render(bins.bins[1], lighting);

    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::DepthWriteEnable, 1);
    RenderMarkers::Begin(0xFF1F1F3F, "Render dynamic bin");
    RenderBin(bins.bins[kDynamicBin], lighting, environment);
    RenderMarkers::End();

    SetState(RenderState::ColourWriteMask, 0x7);
    RenderBackground(bins.bins[kBackgroundBin]);
    if (bins.bins[kWaterList].count != 0) {
        RenderWater(bins.bins[kWaterList], bins.bins[kBackgroundBin]);
    }
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetState(RenderState::DepthWriteEnable, 1);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    RenderMarkers::End();
}

void FcSceneRenderer::RenderBackground(const Bin& bin)
{
    RenderMarkers::Begin(0xFF1F1F3F, "Render background (%u)", bin.count);
    // Drawn after the scenery without writing depth: where scenery lies in
    // front, the depth test keeps it.
    SetState(RenderState::FogEnable, 0);
    SetState(RenderState::StencilEnable, 0);
    SetState(RenderState::DepthWriteEnable, 0);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    const FiRenderContext* last = reinterpret_cast<const FiRenderContext*>(~uintptr_t(0));
    u32 uploaded = 0;
    for (u32 i = 0; i < bin.count; ++i) {
        DrawEntry(*bin.entries[i], nullptr, last, uploaded);
    }
    SetState(RenderState::DepthWriteEnable, 1);
    RenderMarkers::End();
}

void FcSceneRenderer::RenderWater(const Bin& water, const Bin&)
{
    RenderMarkers::Begin(0xFF1F3F3F, "Render water");
    // The water surfaces drawn over what their bins laid down, blended.
    SetState(RenderState::DepthWriteEnable, 0);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    const FiRenderContext* last = reinterpret_cast<const FiRenderContext*>(~uintptr_t(0));
    u32 uploaded = 0;
    for (u32 i = 0; i < water.count; ++i) {
        DrawEntry(*water.entries[i], nullptr, last, uploaded);
    }
    SetState(RenderState::DepthWriteEnable, 1);
    RenderMarkers::End();
}
