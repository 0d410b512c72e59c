/*
 * Sorts the scene's entries into bins and draws them in a fixed order: static scenery from near to
 * far, projected textures over the first two bins, dynamic objects, the background, then water.
 * RenderOpaque drives a run: Classify fills the bins, and RenderBin hands entries to DrawEntry,
 * which leaves out uploads that the previous entry already made. The background fills pixels whose
 * depth is still untouched, so it has to follow the opaque bins; RenderWater draws it again,
 * mirrored, for the reflection. The steps share the global camera, the state caches and members
 * that RenderOpaque sets for the run.
 */
#include "graphics/xbox/renderlist/FcSceneRenderer.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/xbox/renderer/LightConstants.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/RenderStateSupport.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/device/fsViewRecord.h"
#include "graphics/xbox/renderer/OpaquePipeline.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"
#include "graphics/xbox/renderlist/FcProjectorPass.h"
#include "graphics/xbox/renderlist/FcWaterResources.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "graphics/xbox/renderlist/RenderMarkers.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "scene/items/FiRenderContext.h"
#include "services/resource/FiResource.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::RenderState;

} // namespace

// Bit 1 asks for the light, bit 2 for the eye position, and either one for the world rows. The
// camera's world transform must already be that of the entry, as DrawEntry sees to.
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
                // A cheap test per axis before the true distance. With a range of 10, an offset of
                // (8, 8, 0) gets past it but fails below, as 128 is more than 100.
                if (std::fabs(d.x) > light.range || std::fabs(d.y) > light.range || std::fabs(d.z) > light.range) {
                    continue;
                }
                const float distance = d.LengthSquared();
                // The strict comparison keeps the earlier light when two are equally near.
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
            // Reached for static entries and for those no light's range holds; setting it here
            // replaces the light of the entry before.
            LightConstants::Get().SetLightConstants(nullptr);
        }
    }
    if ((groups & 2) != 0) {
        // Brings the camera's derived transforms up to date before inverse_world is read.
        camera.UpdateTransform(1);
        // The eye is given in the object's own space, so it holds for this world transform and no
        // other.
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
    // Built on the first call and shared by every caller afterwards.
    static FcSceneRenderer renderer;
    return renderer;
}

// Each bound is twice the one before, up to a ceiling. A far plane of 1000 gives 429496729,
// 858993458 and 1717986916; a further doubling would be held at 0x7FFFFFFE.
void FcSceneRenderer::ComputeBounds(float farPlane, u32 bounds[kDistanceBins])
{
    // A far plane of zero or less takes the largest base, which puts every bound but the last at
    // the ceiling.
    const double b = farPlane > 0.0f ? 429496729600.0 / static_cast<double>(farPlane) : 4294967295.0;
    const u64 base = b >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u64>(b);
    // Computed in 64 bits and held below the key of "at or beyond far", so
    // that the bins stay near to far whatever the far plane: such keys only
    // reach the last bin.
    for (u32 i = 0; i + 1 < kDistanceBins; ++i) {
        const u64 bound = base << i;
        bounds[i] = bound >= 0x7FFFFFFEu ? 0x7FFFFFFEu : static_cast<u32>(bound);
    }
    // One above the ceiling of the others, so a key of exactly 0x7FFFFFFF falls past them and into
    // the last bin.
    bounds[kDistanceBins - 1] = 0x7FFFFFFFu;
}

// Either additive or blended is enough to shut an entry out, even when it also carries an opaque
// flag.
bool FcSceneRenderer::IsOpaque(u32 flags)
{
    return (flags & (kRenderOpaque | kRenderSurface)) != 0 && (flags & (kRenderAdditive | kRenderBlended)) == 0;
}

// The bins hold pointers into the entries, so the array must stay in place until drawing ends.
// Every entry needs a renderable, since its type_tag is read without a test.
void FcSceneRenderer::Classify(const FsRenderEntry* entries, u32 count, float farPlane, Bins& out)
{
    u32 bounds[kDistanceBins];
    ComputeBounds(farPlane, bounds);
    for (u32 i = 0; i < kBins; ++i) {
        out.bins[i].count = 0;
        // Bins that are not sorted by distance have no bound and get zero.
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
                    // The first bound not below the key wins, so a key equal to a bound stays in
                    // the nearer bin.
                    if (bounds[b] >= e.near_key) {
                        bin = b;
                        break;
                    }
                }
                out.bins[bin].Add(&e);
            } else if (e.kind == kEntryUnculled) {
                // Unculled entries with an even kind go to the background; the remaining even
                // kinds are dynamic.
                out.bins[kBackgroundBin].Add(&e);
            } else {
                out.bins[kDynamicBin].Add(&e);
            }
        }
    }
    // Water has a pass of its own, apart from the opaque test, so an entry can stand in an opaque
    // bin and in the water list as well.
    for (u32 i = 0; i < count; ++i) {
        if (IsWater(entries[i].renderable->type_tag)) {
            out.bins[kWaterList].Add(&entries[i]);
        }
    }
}

// Forgets the shader after undoing it, so a second call does nothing. It has to run before code
// that sets states of its own.
void FcSceneRenderer::UnapplyLast()
{
    if (m_applied != nullptr) {
        m_applied->Unapply();
        m_applied = nullptr;
    }
}

// Draws the surface once for each shader in its chain. m_applied outlives the call, which is how
// the next surface can go on with the same shader.
void FcSceneRenderer::RunSurface(fcSurfaceXbox& surface, FiRenderContext* context)
{
    platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
    fcStreamCache::Get().Bind(0, &surface.vertices);
    for (fiShaderXbox* shader = surface.p_shader; shader != nullptr; shader = shader->p_next_shader) {
        // Surfaces that share a shader (PrepareStaticInstances makes them
        // common) keep the state the first of them set.
        if (shader != m_applied) {
            // The old shader is undone before the new one is applied; the other way round, the
            // undoing would land on top of the new states.
            UnapplyLast();
            shader->Apply(context);
            m_applied = shader;
            ++m_shaderApplies;
        }
        if (device != nullptr && surface.indices.GetIndexCount() != 0) {
            device->RunPushBuffer(surface.indices.GetIndices(), surface.indices.GetIndexCount());
        }
    }
}

// The caller owns lastContext and uploadedGroups and passes them from entry to entry. They record
// what the vertex constants hold now, and both change when the context does.
void FcSceneRenderer::DrawEntry(const FsRenderEntry& e, const FsLightingSet* lighting,
                                const FiRenderContext*& lastContext, u32& uploadedGroups)
{
    fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e.renderable);
    FcCameraState& camera = FcCameraState::Global;
    if (e.context != lastContext) {
        const FcTransform* world = e.context != nullptr ? e.context->GetTransform() : nullptr;
        camera.SetWorldTransform(world != nullptr ? *world : FcTransform{});
        camera.UpdateMatrix(0);
        SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        ++m_matrixUploads;
        lastContext = e.context;
        // The groups hold values worked out from the world transform, so a new context makes all
        // of them out of date.
        uploadedGroups = 0;
    }
    if (surface == nullptr) {
        // Whole renderables (custom ones in the opaque classes) draw
        // themselves, with states of their own.
        UnapplyLast();
        // The entry's matrix is already set at this point, also for a renderable that draws
        // itself.
        e.renderable->Render(e.context);
        return;
    }
    fcSoftModelXbox* soft = (e.model != nullptr && (e.model->type_tag & kRenderSkinned) != 0)
                                ? CastObject<fcSoftModelXbox>(e.model)
                                : nullptr;
    if (soft != nullptr) {
        // Must come before the draw, which reads the extra streams along with stream 0.
        soft->BindMorphTargets(surface);
    }
    // Leaves just the groups this model needs and the context has not had yet: a need of 3 with 1
    // already uploaded leaves 2.
    const u32 groups = e.model != nullptr ? (e.model->shader_constant_groups & ~uploadedGroups) : 0;
    if (groups != 0 && lighting != nullptr) {
        // Entries that share a context share this upload, so the light chosen for the first of
        // them serves the others too.
        UploadConstantGroups(e, *lighting, static_cast<u8>(groups));
        uploadedGroups |= groups;
    }
    RunSurface(*surface, const_cast<FiRenderContext*>(e.context));
    ++m_surfacesDrawn;
    if (soft != nullptr) {
        // Takes the morph streams off again, so that the next surface does not draw with them
        // still bound.
        for (u32 s = 1; s <= 3; ++s) {
            fcStreamCache::Get().Unbind(s);
        }
    }
}

void FcSceneRenderer::RenderBin(const Bin& bin, const FsLightingSet& lighting, const FsRenderEnvironment& environment)
{
    LightConstants::Get().SetDefaultLightConstants();
    // A pointer with all bits set stands for no context yet. Null would not do, because an entry
    // may have a null context and would then miss its first matrix.
    const FiRenderContext* lastContext = reinterpret_cast<const FiRenderContext*>(~uintptr_t(0));
    u32 uploaded = 0;
    const bool fog = (environment.first_flag & 0xFF) != 0;
    for (u32 i = 0; i < bin.count; ++i) {
        const FsRenderEntry& e = *bin.entries[i];
        if (fog) {
            // Compared by key: fog is on for entries whose far side reaches the fog's start and
            // off for those wholly in front of it.
            SetState(RenderState::FogEnable, e.far_key >= m_fogStartKey ? 1 : 0);
        }
        DrawEntry(e, &lighting, lastContext, uploaded);
    }
    // Ends the sharing of shader state at the bin's edge, since the code that follows sets render
    // states directly.
    UnapplyLast();
}

void FcSceneRenderer::SetViewRecord(const fsViewRecord* record)
{
    // Neutral values first, so a null record leaves ratio 1 and no glow, and not the values of the
    // view before.
    m_exposureRatio = 1.0f;
    m_glow = 0.0f;
    if (record == nullptr) {
        return;
    }
    // Both must be positive: this keeps the division defined and the ratio above zero. Otherwise
    // the ratio stays 1.
    if (record->exposure > 0.0f && record->sky_exposure > 0.0f) {
        m_exposureRatio = record->sky_exposure / record->exposure;
    }
    // A sky exposure of 1 or less gives no glow, 1.5 gives 0.2, and from 2 on it stays at 0.4.
    m_glow = std::clamp(record->sky_exposure - 1.0f, 0.0f, 1.0f) * 0.4f;
}

u32 FcSceneRenderer::FogColour(const float colour[3], float ratio)
{
    u32 argb = 0xFF000000u;
    for (u32 c = 0; c < 3; ++c) {
        float v = colour[c] * ratio;
        // Held to 0..1 before packing; a larger value would spill into the neighbouring channel's
        // bits.
        v = v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
        // Red goes to bit 16, green to 8, blue to 0, with fractions cut off. {1, 0.5, 0} at ratio
        // 1 gives 0xFFFF7F00.
        argb |= static_cast<u32>(v * 255.0f) << (16 - 8 * c);
    }
    return argb;
}

// The largest value the depth format can hold, in the buffer's own units: 2^24 - 1 or 2^16 - 1.
// Other formats, and no buffer at all, get 1.
float FcSceneRenderer::BackgroundDepth(u32 depthFormat, bool hasDepth)
{
    if (!hasDepth) {
        return 1.0f;
    }
    if (depthFormat == static_cast<u32>(platform::PixelFormat::D24S8)) {
        return 16777215.0f;
    }
    if (depthFormat == static_cast<u32>(platform::PixelFormat::D16)) {
        return 65535.0f;
    }
    return 1.0f;
}

namespace {

// Render states take integers, so a float travels as its bit pattern: 1.0 becomes 0x3F800000. A
// plain cast would pass the number 1.
u32 FloatBits(float value)
{
    u32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

void FcSceneRenderer::RenderOpaque(const FsRenderEntry* entries, u32 count, const FsLightingSet& lighting,
                                   const FsRenderEnvironment& environment)
{
    RenderMarkers::Begin(0xFF7F7F9F, "Opaque pipeline (%u instances)", count);
    // Static, so two runs must not overlap. Classify empties every bin at the start of a run.
    static Bins bins;
    Classify(entries, count, FcCameraState::Global.viewport.far, bins);
    // Borrowed from the caller for this run, because RenderWater reads both through the members.
    // They are set to null again at the end.
    m_environment = &environment;
    m_globalLight = lighting.global_constants;

    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetStageFilters(platform::FilterLinear);
    // The fog half: colour (three words), start, end; linear fog.
    SetState(RenderState::FogColour, FogColour(environment.first, m_exposureRatio));
    SetState(RenderState::FogStart, FloatBits(environment.first[3]));
    SetState(RenderState::FogEnd, FloatBits(environment.first[4]));
    // Turned into a key here, so RenderBin can compare it directly with each entry's far_key.
    m_fogStartKey = DepthKey(environment.first[3]);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::DepthWriteEnable, 1);

    // Going from near to far lets the depth test reject scenery hidden behind what is already
    // drawn.
    for (u32 b = 0; b < kDistanceBins; ++b) {
        RenderMarkers::Begin(0xFF1F1F3F, "Render bin %u", b);
        RenderBin(bins.bins[b], lighting, environment);
        RenderMarkers::End();
    }
    SetState(RenderState::ColourWriteMask, 0x7);
    // Has to follow the static bins, whose depth the redraw matches. Bins beyond the second get no
    // projected textures.
    FcProjectorPass::Render(bins.bins[0], lighting);
    FcProjectorPass::Render(bins.bins[1], lighting);

    // Sets again what the projector pass leaves changed, above all the depth writing it turned
    // off.
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::DepthWriteEnable, 1);
    RenderMarkers::Begin(0xFF1F1F3F, "Render dynamic bin");
    RenderBin(bins.bins[kDynamicBin], lighting, environment);
    RenderMarkers::End();

    SetState(RenderState::ColourWriteMask, 0x7);
    RenderBackground(bins.bins[kBackgroundBin]);
    // The background bin goes along, because the water's reflection is drawn from it.
    if (bins.bins[kWaterList].count != 0) {
        RenderWater(bins.bins[kWaterList], bins.bins[kBackgroundBin]);
    }
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::DepthWriteEnable, 1);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    m_environment = nullptr;
    m_globalLight = nullptr;
    RenderMarkers::End();
}

// Draws with a built-in vertex program and colours taken from the shaders' fields, without
// applying the shaders. It serves both the main view and the mirrored one in RenderWater.
void FcSceneRenderer::RenderBackground(const Bin& input)
{
    RenderMarkers::Begin(0xFF1F1F3F, "Render background (%u)", input.count);
    // Entries of one shader side by side, then by their sort priority.
    static const FsRenderEntry* order[kBinCapacity];
    const u32 count = input.count;
    // A copy is sorted, so the bin keeps its order for the second call that water makes.
    std::copy(input.entries, input.entries + count, order);
    auto shaderOf = [](const FsRenderEntry* e) -> const void* {
        const fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e->renderable);
        return surface != nullptr ? static_cast<const void*>(surface->p_shader) : nullptr;
    };
    // Addresses are compared as integers because they belong to unrelated objects. The sort is
    // stable, so entries of one shader and priority keep their order; those without a surface
    // count as zero and come first.
    std::stable_sort(order, order + count, [&](const FsRenderEntry* a, const FsRenderEntry* b) {
        const uintptr_t sa = reinterpret_cast<uintptr_t>(shaderOf(a));
        const uintptr_t sb = reinterpret_cast<uintptr_t>(shaderOf(b));
        if (sa != sb) {
            return sa < sb;
        }
        return RenderPriority(a->renderable->type_tag) < RenderPriority(b->renderable->type_tag);
    });

    SetState(RenderState::FogEnable, 0);
    SetState(RenderState::StencilEnable, 0);
    SetState(RenderState::DepthWriteEnable, 0);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    const float ratio = m_exposureRatio;
    const float glow = m_glow;

    // Every vertex goes to the depth the buffer was cleared to, and draws
    // only where that depth is still there: where nothing else was drawn.
    platform::GraphicsDevice* gl = RenderStateCache::Instance().GetDevice();
    u32 depthFormat = 0;
    bool hasDepth = false;
    if (gl != nullptr) {
        const platform::SurfaceHandle depth = gl->GetDepthStencilSurface();
        u32 w = 0;
        u32 h = 0;
        platform::PixelFormat format = platform::PixelFormat::Unknown;
        // Stays false without a depth surface, as when RenderWater has bound its reflection target
        // with a depth handle of zero.
        hasDepth = depth != 0 && gl->DescribeSurface(depth, w, h, format);
        depthFormat = static_cast<u32>(format);
    }
    SetState(RenderState::DepthEnable, 1);
    // With no depth to compare against, every pixel is drawn, and the sort order decides what ends
    // on top.
    SetState(RenderState::DepthFunction, hasDepth ? platform::CompareEqual : platform::CompareAlways);
    const float depthValue[4] = {BackgroundDepth(depthFormat, hasDepth), 0.0f, 0.0f, 0.0f};
    SetVertexConstant(kCustomSlot, depthValue, 1);

    FcCameraState& camera = FcCameraState::Global;
    const FiRenderContext* last = reinterpret_cast<const FiRenderContext*>(~uintptr_t(0));
    for (u32 i = 0; i < count; ++i) {
        const FsRenderEntry& e = *order[i];
        fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e.renderable);
        // Both the surface and its shader are needed below; an entry lacking either is left out.
        if (surface == nullptr || surface->p_shader == nullptr) {
            continue;
        }
        const fcShaderXbox* shader = CastObject<fcShaderXbox>(surface->p_shader);
        const fcVertexShader* vs = shader != nullptr ? CastObject<fcVertexShader>(shader->p_vertex_shader) : nullptr;
        const fcPixelShader* ps = shader != nullptr ? CastObject<fcPixelShader>(shader->p_pixel_shader) : nullptr;
        // The colours, the texture and the vertex layout come from these two objects, so a shader
        // of another type cannot be drawn here.
        if (vs == nullptr || ps == nullptr) {
            continue;
        }
        if (e.context != last) {
            const FcTransform* world = e.context != nullptr ? e.context->GetTransform() : nullptr;
            camera.SetWorldTransform(world != nullptr ? *world : FcTransform{});
            camera.UpdateMatrix(0);
            SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
            ++m_matrixUploads;
            last = e.context;
        }
        const FcColour one{1.0f, 1.0f, 1.0f};
        // With a texture, the diffuse constant carries just the exposure ratio, and alpha carries
        // the glow.
        if (TextureOf(ps->texture_0) != nullptr) {
            const float values[4] = {ratio, ratio, ratio, glow};
            SetVertexConstant(kDiffuseSlot, values, 1);
            SelectPixelProgram(PixelShaderTable::kTextureTimesDiffuse);
            BindStageTexture(0, ps->texture_0);
        } else {
            // Takes the first colour that is not white, from diffuse to luminous. When both are
            // white, the pixel shader's colour decides.
            const FcColour colour = !(vs->diffuse_colour == one)    ? vs->diffuse_colour
                                    : !(vs->luminous_colour == one) ? vs->luminous_colour
                                                                    : ps->colour_0;
            const float values[4] = {colour.r * ratio, colour.g * ratio, colour.b * ratio, glow};
            SetVertexConstant(kDiffuseSlot, values, 1);
            SelectPixelProgram(PixelShaderTable::kDiffuse);
        }
        // The layout follows the surface's own vertex program, since its vertices were laid out
        // for that one.
        fcVertexProgramCache::Get().SelectBuiltInWithLayout(17, fcVertexShader::ProgramForMask(vs->program, false));
        fcStreamCache::Get().Bind(0, &surface->vertices);
        if (gl != nullptr && surface->indices.GetIndexCount() != 0) {
            gl->RunPushBuffer(surface->indices.GetIndices(), surface->indices.GetIndexCount());
        }
        ++m_surfacesDrawn;
    }
    fcTextureStageCache::Get().SetStageTexture(nullptr, 0);
    // Puts the depth states back. Fog, stencil and blending stay off and the colour mask stays
    // open, so the caller has to set those it needs.
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::DepthWriteEnable, 1);
    RenderMarkers::End();
}

// Called on every water run; each part has its own guard. The grid is built once, the ripple
// frames are tried once per device, and the reflection target is asked for until it exists.
void FcSceneRenderer::InitWater()
{
    if (!m_gridBuilt) {
        FcWaterResources::BuildGrid(m_gridVertices, m_gridIndices);
        m_gridBuilt = true;
    }
    platform::GraphicsDevice* gl = RenderStateCache::Instance().GetDevice();
    if (gl != m_waterDevice) {
        // Another device: what the last one made went with it.
        m_reflectionTexture = 0;
        // The handles are dropped without a release, because they mean nothing to the new device.
        m_reflectionSurface = 0;
        for (u32& t : m_rippleTextures) {
            t = 0;
        }
        m_rippleTried = false;
        m_waterDevice = gl;
    }
    if (gl != nullptr && !m_rippleTried) {
        // The ripple frames, once: level 0 of each (the platform's textures
        // hold one level; the smaller two are read past).
        m_rippleTried = true;
        std::unique_ptr<FiInputFile> file(FcFileVolumeList::Instance().OpenRead(FcWaterResources::kRippleFileName));
        // A file that could not be opened also gives a stride of zero, so the loading below is
        // skipped in both cases.
        const u32 stride = file != nullptr ? FcWaterResources::RippleFrameStride(file->GetSize()) : 0;
        // A file too short for its frames leaves the water without ripples:
        // said, as a missing one is not (a scene without water needs none).
        if (file != nullptr && stride == 0) {
            const std::string reason = std::to_string(file->GetSize()) + " bytes, at least " +
                                       std::to_string(u64{FcWaterResources::kRippleFrames} *
                                                      FcWaterResources::kRippleFrameBytes) +
                                       " wanted";
            WarnContentUnusable(FcWaterResources::kRippleFileName, "damaged", reason.c_str());
        }
        if (stride != 0) {
            // Two bytes per texel, as V8U8 has one for each direction. One buffer serves all the
            // frames.
            std::vector<u8> texels(2u * FcWaterResources::kRippleSize * FcWaterResources::kRippleSize);
            for (u32 k = 0; k < FcWaterResources::kRippleFrames; ++k) {
                const u64 at = FcWaterResources::RippleLevelOffset(stride, k, 0);
                // The offset is computed in 64 bits but Seek takes 32, so a larger one counts as
                // unreadable and is not cut short.
                if (at > 0xFFFFFFFFu || !file->Seek(static_cast<u32>(at)) ||
                    !file->Read(texels.data(), static_cast<u32>(texels.size()))) {
                    WarnContentUnusable(FcWaterResources::kRippleFileName, "damaged",
                                        ("ripple frame " + std::to_string(k) + " cannot be read").c_str());
                    // Frames loaded so far are kept; the rest stay zero.
                    break;
                }
                m_rippleTextures[k] = gl->CreateTexture(FcWaterResources::kRippleSize, FcWaterResources::kRippleSize,
                                                        platform::PixelFormat::V8U8, texels.data());
            }
        }
    }
    if (gl != nullptr && m_reflectionTexture == 0) {
        m_reflectionTexture = gl->CreateTexture(128, 128, platform::PixelFormat::A8R8G8B8);
        m_reflectionSurface = m_reflectionTexture != 0 ? gl->GetTextureSurface(m_reflectionTexture) : 0;
    }
}

// Leaves the members as if no device had been seen, so the next InitWater makes the textures
// again. The grid stays, being plain memory that no device owns.
void FcSceneRenderer::ReleaseWater()
{
    platform::GraphicsDevice* gl = RenderStateCache::Instance().GetDevice();
    // Handles are released on the device that made them. When another is current, they are just
    // forgotten below.
    if (gl != nullptr && gl == m_waterDevice) {
        if (m_reflectionSurface != 0) {
            gl->ReleaseSurface(m_reflectionSurface);
        }
        if (m_reflectionTexture != 0) {
            gl->ReleaseTexture(m_reflectionTexture);
        }
    }
    if (gl != nullptr && gl == m_waterDevice) {
        for (u32& t : m_rippleTextures) {
            if (t != 0) {
                gl->ReleaseTexture(t);
            }
        }
    }
    for (u32& t : m_rippleTextures) {
        t = 0;
    }
    m_rippleTried = false;
    m_reflectionSurface = 0;
    m_reflectionTexture = 0;
    m_waterDevice = nullptr;
}

u32 FcSceneRenderer::GetRippleTextureCount() const
{
    u32 count = 0;
    for (const u32 t : m_rippleTextures) {
        count += t != 0 ? 1 : 0;
    }
    return count;
}

// Takes the first vertex of the first water entry as the height for all water in the view, so the
// entries are expected to lie level with each other.
float FcSceneRenderer::WaterHeight(const Bin& water)
{
    if (water.count == 0) {
        return 0.0f;
    }
    const FsRenderEntry& e = *water.entries[0];
    const fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e.renderable);
    FcVector first{0.0f, 0.0f, 0.0f};
    // A position needs three floats, 12 bytes. Without readable vertices the local origin is used,
    // which gives the height of the entry's placement, or zero without one.
    if (surface != nullptr && surface->vertices.count != 0 && surface->vertices.stride >= 12 &&
        surface->vertices.bytes != nullptr) {
        float xyz[3];
        // Copied, because the vertex bytes need not be aligned for floats.
        std::memcpy(xyz, surface->vertices.bytes, sizeof xyz);
        first = FcVector{xyz[0], xyz[1], xyz[2]};
    }
    const FcTransform* world = e.context != nullptr ? e.context->GetTransform() : nullptr;
    return world != nullptr ? world->TransformPoint(first).y : first.y;
}

// Places the water grid flat at height h under the eye, turned to the viewing direction and sized
// by the eye's height. The stretch to the frustum's width comes back apart, in xScale.
void FcSceneRenderer::GridFrame(float h, FcTransform& frame, float& xScale)
{
    FcCameraState& camera = FcCameraState::Global;
    // The horizontal slope of the frustum: x of clip space is x / z times
    // the first projection term.
    const float k = camera.projection[0] != 0.0f ? 1.0f / camera.projection[0] : 1.0f;
    const FcVector& eye = camera.frame.position;
    const FcVector forward = camera.frame.forward;
    frame = FcTransform{};
    float fx = forward.x;
    float fz = forward.z;
    // Looking straight up or down leaves no horizontal direction, and the division would fail; the
    // grid then keeps its unturned axes.
    if (std::fabs(fx) >= 1e-06f || std::fabs(fz) >= 1e-06f) {
        const float length = std::sqrt(fx * fx + fz * fz);
        fx /= length;
        fz /= length;
        // Row vectors: the grid's x and z axes in the world.
        frame.rotation = FcMatrix3x3{fz, 0.0f, -fx, 0.0f, 1.0f, 0.0f, fx, 0.0f, fz};
    }
    // The grid widens as the eye rises. With k = 0.5 and the eye 20 above the water, s is 0.5 * (1
    // + 10) = 5.5.
    const float s = 0.5f * (1.0f + k * (eye.y - h));
    frame.scaling = FcVector{s, 1.0f, s};
    frame.translation = FcVector{eye.x, h, eye.z};
    // Comes to 1 when the frustum's horizontal half angle is 0.61087 radians, and grows for a
    // wider view.
    xScale = k / std::tan(0.6108652551968893f);
}

void FcSceneRenderer::WaterPixelConstants(const float* globalLight, const float sunColour[3],
                                          const float waterColour[3], float zoom, float constants[4][4])
{
    // Straight up, kept when there is no light or its direction is too short or not finite to be
    // normalised.
    FcVector d{0.0f, 1.0f, 0.0f};
    if (globalLight != nullptr) {
        const FcVector given{globalLight[3], globalLight[4], globalLight[5]};
        const float length = std::sqrt(given.x * given.x + given.y * given.y + given.z * given.z);
        if (length > 1e-06f && std::isfinite(length)) {
            d = FcVector{given.x / length, given.y / length, given.z / length};
        }
    }
    // The direction is packed from -1..1 into 0..1, so the default (0, 1, 0) becomes (0.5, 1,
    // 0.5); RenderWater unpacks it for the vertex constants. The last alpha falls from 1 to 0.75
    // as zoom goes from 0 to 1.
    const float values[4][4] = {
        {0.5f + 0.5f * d.x, 0.5f + 0.5f * d.y, 0.5f + 0.5f * d.z, 1.0f},
        {sunColour[0], sunColour[1], sunColour[2], 1.0f},
        {waterColour[0], waterColour[1], waterColour[2], 1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f - 0.25f * zoom * zoom},
    };
    for (u32 i = 0; i < 4; ++i) {
        for (u32 k = 0; k < 4; ++k) {
            constants[i][k] = values[i][k];
        }
    }
}

// Works in three steps: the mirrored background goes into a small target, the visible water
// surfaces mark the stencil, and one grid is shaded over the marked pixels. Many changes bypass or
// alter the shared state, so the long tail of resets belongs to the method.
void FcSceneRenderer::RenderWater(const Bin& water, const Bin& background)
{
    RenderMarkers::Begin(0xFF1F3F3F, "Render water");
    InitWater();
    platform::GraphicsDevice* gl = RenderStateCache::Instance().GetDevice();
    static const FsRenderEnvironment kNoEnvironment{};
    const FsRenderEnvironment& env = m_environment != nullptr ? *m_environment : kNoEnvironment;
    // Slots of env.second used below: 0 divides the ripple scale, 1 is the ripple strength, 2 goes
    // to RippleFrame, 3 is this glow, 4 to 6 are the water colour and 7 to 9 the sun colour.
    const float glowValue = env.second[3];
    const float* waterColour = env.second + 4;
    const float* sunColour = env.second + 7;
    const bool opaque = env.second_flag != 0;
    const float h = WaterHeight(water);
    FcCameraState& camera = FcCameraState::Global;

    // The sky mirrored into the reflection target (about height 0).
    if (gl != nullptr && m_reflectionSurface != 0) {
        // Both targets are fetched before the switch, since they have to be put back afterwards.
        const platform::SurfaceHandle colour = gl->GetRenderTarget();
        const platform::SurfaceHandle depth = gl->GetDepthStencilSurface();
        // A copy of the view's rectangle, because the target switch is followed by a viewport of
        // 128 by 128.
        const FsViewport viewport = camera.viewport;
        gl->SetRenderTarget(m_reflectionSurface, 0);
        gl->SetViewport(0, 0, 128, 128, 0.0f, 1.0f);
        gl->Clear(platform::kClearColour, 0xFF000000u, 1.0f, 0);
        // The mirror goes into the projection: inverse view, the negated
        // height, the view again, then the projection itself.
        float saved[16];
        std::copy(camera.projection, camera.projection + 16, saved);
        float inverseView[16];
        float view[16];
        float mirror[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        camera.UpdateTransform(2);
        camera.inverse_view.ToMatrix4x4(inverseView);
        camera.view_transform.ToMatrix4x4(view);
        float product[16];
        Matrix4x4Multiply(product, inverseView, mirror);
        Matrix4x4Multiply(product, product, view);
        // With row vectors the view comes first and the inverse view cancels it. What remains is
        // world, mirror, view, projection, so the matrix code needs no mirrored path.
        Matrix4x4Multiply(camera.projection, product, saved);
        // The projection was written directly, so the cached products must be marked stale, or
        // UpdateMatrix would go on using the old ones.
        camera.dirty |= FcCameraState::kWorldViewProjectionStale | FcCameraState::kViewProjectionStale;
        // A mirror reverses the winding of the triangles, so the opposite side is culled while it
        // is in force.
        SetState(RenderState::CullMode, platform::CullClockwise);
        RenderBackground(background);
        gl->SetRenderTarget(colour, depth);
        // Handles made for the asking go back; the buffers' own stay.
        for (const platform::SurfaceHandle h : {colour, depth}) {
            // In this loop h is a surface handle and hides the water height of the same name.
            if (h != 0 && h != gl->GetBackBuffer() && h != gl->GetFrontBuffer() && h != gl->GetDepthBuffer()) {
                gl->ReleaseSurface(h);
            }
        }
        gl->SetViewport(static_cast<s32>(viewport.x), static_cast<s32>(viewport.y), viewport.width, viewport.height,
                        0.0f, 1.0f);
        // Must precede the marking below, which needs the unmirrored projection; the products are
        // marked stale once more for the same reason.
        std::copy(saved, saved + 16, camera.projection);
        camera.dirty |= FcCameraState::kWorldViewProjectionStale | FcCameraState::kViewProjectionStale;
        SetState(RenderState::CullMode, platform::CullCounterClockwise);
    }

    // Marks the water's pixels in the stencil.
    SetState(RenderState::StencilMask, 0xFF);
    SetState(RenderState::StencilWriteMask, 0xFF);
    SetState(RenderState::StencilReference, 0xFF);
    // The stencil test lets everything through, and the depth test decides: 0xFF is written just
    // where the water is not covered by something nearer.
    SetState(RenderState::StencilFunction, platform::CompareAlways);
    SetState(RenderState::StencilPassOperation, platform::StencilReplace);
    SetState(RenderState::StencilEnable, 1);
    // Colour stays untouched. Alpha alone is written, and just when the glow exceeds 0.01.
    SetState(RenderState::ColourWriteMask, glowValue > 0.01f ? 0x8u : 0u);
    SelectPixelProgram(PixelShaderTable::kDiffuse);
    fcVertexProgramCache::Get().SelectBuiltIn(3);
    const float marking[4] = {1.0f, 1.0f, 1.0f, glowValue};
    SetVertexConstant(kDiffuseSlot, marking, 1);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::AlphaTestEnable, 0);
    SetState(RenderState::DepthEnable, 1);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    // The water's own depth goes into the buffer here, because the grid drawn later writes none.
    SetState(RenderState::DepthWriteEnable, 1);
    // Water is flat and seen from either side: no face is culled.
    SetState(RenderState::CullMode, platform::CullNone);
    for (u32 s = 0; s < platform::kTextureStages; ++s) {
        fcTextureStageCache::Get().SetStageTexture(nullptr, s);
    }
    // The surfaces serve as shapes for the mark, so the constants and textures of their own
    // shaders are not loaded.
    for (u32 i = 0; i < water.count; ++i) {
        const FsRenderEntry& e = *water.entries[i];
        fcSurfaceXbox* surface = CastObject<fcSurfaceXbox>(e.renderable);
        if (surface == nullptr) {
            continue;
        }
        const FcTransform* world = e.context != nullptr ? e.context->GetTransform() : nullptr;
        camera.SetWorldTransform(world != nullptr ? *world : FcTransform{});
        camera.UpdateMatrix(0);
        SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        ++m_matrixUploads;
        fcStreamCache::Get().Bind(0, &surface->vertices);
        if (gl != nullptr && surface->indices.GetIndexCount() != 0) {
            gl->RunPushBuffer(surface->indices.GetIndices(), surface->indices.GetIndexCount());
        }
    }

    // The grid over the marked pixels only, whatever lies in front.
    SetState(RenderState::StencilWriteMask, 0);
    // The mark is read and no longer changed, so overlapping parts of the grid all meet the same
    // stencil value.
    SetState(RenderState::StencilPassOperation, platform::StencilKeep);
    SetState(RenderState::ColourWriteMask, 0x7);
    SetState(RenderState::StencilFunction, platform::CompareEqual);
    // Which water is visible was settled by the marking. The grid does not follow the surfaces'
    // triangles, so a depth test against them could reject it in places.
    SetState(RenderState::DepthFunction, platform::CompareAlways);
    SetState(RenderState::DepthWriteEnable, 0);

    FcTransform frame;
    float xScale = 1.0f;
    GridFrame(h, frame, xScale);
    FcTransform world = frame;
    // Width alone follows the frustum; the depth of the grid keeps the scale that GridFrame gave
    // it.
    world.scaling.x *= xScale;
    camera.SetWorldTransform(world);
    camera.UpdateMatrix(0);
    SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
    ++m_matrixUploads;
    SetVertexTransforms(kWorldRowsSlot, &world, 1);
    FcVector eye = camera.frame.position;
    // The shader's eye is held to at most 50 above the water, while the real camera position stays
    // as it is.
    eye.y = std::min(eye.y, h + 50.0f);
    const float eyeValues[4] = {eye.x, eye.y, eye.z, 1.0f};
    SetVertexConstant(kEyeSlot, eyeValues, 1);
    const float fov = camera.frame.field_of_view;
    // Zero at a field of view of 0.1 or less and 1 from about 0.96 on; 0.53 gives about 0.5.
    const float p = std::clamp((fov - 0.1f) * 1.162884f, 0.0f, 1.0f);
    float pixelConstants[4][4];
    WaterPixelConstants(m_globalLight, sunColour, waterColour, p, pixelConstants);
    // The second register: the direction toward the sun, for the highlight.
    const float grid[8] = {0.001565f,
                           0.002088f,
                           p * p,
                           0.0f,
                           pixelConstants[0][0] * 2.0f - 1.0f,
                           pixelConstants[0][1] * 2.0f - 1.0f,
                           pixelConstants[0][2] * 2.0f - 1.0f,
                           0.0f};
    SetVertexConstant(kCustomSlot, grid, 2);
    const float colours[8] = {waterColour[0], waterColour[1], waterColour[2], 1.0f,
                              sunColour[0],   sunColour[1],   sunColour[2],   1.0f};
    SetVertexConstant(kDiffuseSlot, colours, 1);
    SetVertexConstant(kLuminousSlot, colours + 4, 1);
    // The ripple map's coordinates: world x and z of the grid, scaled.
    const float rippleScale = env.second[0] > 0.0f ? 0.01f / env.second[0] : 0.01f;
    float gridMatrix[16];
    world.ToMatrix4x4(gridMatrix);
    // The vertex program can take dot products with these rows: elements 0, 4, 8, 12 give world x
    // and 2, 6, 10, 14 give world z. The middle row stays zero. A value of 2 in env.second[0]
    // makes the factor 0.005.
    const float rippleRows[12] = {gridMatrix[0] * rippleScale, gridMatrix[4] * rippleScale,
                                  gridMatrix[8] * rippleScale, gridMatrix[12] * rippleScale,
                                  0.0f, 0.0f, 0.0f, 0.0f,
                                  gridMatrix[2] * rippleScale, gridMatrix[6] * rippleScale,
                                  gridMatrix[10] * rippleScale, gridMatrix[14] * rippleScale};
    LoadVectors(2, rippleRows, 3);
    fcVertexProgramCache::Get().SelectBuiltIn(15);
    const float strength = env.second[1];
    // At 0.01 or below the flat program is chosen, and the ripple texture and bump matrix further
    // down are left out.
    const bool ripples = strength > 0.01f;
    m_waterProgram = ripples ? PixelShaderTable::kWaterRipples : PixelShaderTable::kWaterFlat;
    SelectPixelProgram(m_waterProgram);
    // The reflection over the water colour by the fresnel ramp of stage 3,
    // and the sun's highlight where the mirrored view meets it.
    for (u32 i = 0; i < 4; ++i) {
        // These are the same four registers, in the same order, that WaterPixelConstants filled.
        RenderStateCache::Instance().SetPixelConstant(i, pixelConstants[i]);
    }
    // How far the ripples' slope tilts the highlight: with the strength and
    // the zoom, as the reflection's bump.
    const float tilt = std::clamp(strength * p * p, 0.0f, 1.0f);
    // A strength of 0.8 at p = 0.5 gives a tilt of 0.2; the clamp holds stronger settings at 1.
    const float tiltConstant[4] = {tilt, tilt, 0.0f, 0.0f};
    RenderStateCache::Instance().SetPixelConstant(4, tiltConstant);
    // The reflection is no texture resource: bound by its handle, and the
    // stage cache told that stage 1 shows something of its own.
    fcTextureStageCache::Get().Forget();
    RenderStateCache::Instance().SetTexture(1, m_reflectionTexture);
    RenderStateCache::Instance().SetTextureStageState(1, platform::TextureStageState::Projected, 1);
    RenderStateCache::Instance().SetTextureStageState(1, platform::TextureStageState::AddressU, platform::AddressClamp);
    RenderStateCache::Instance().SetTextureStageState(1, platform::TextureStageState::AddressV, platform::AddressClamp);
    // The fresnel ramp along u from grazing (0) to straight down (1),
    // clamped so that its ends do not blend into each other.
    fcTextureStageCache::Get().SetStageTexture(CastObject<fcTextureXbox>(OpaquePipeline::Instance().GetWaterTexture()),
                                               3);
    RenderStateCache::Instance().SetTextureStageState(3, platform::TextureStageState::AddressU, platform::AddressClamp);
    RenderStateCache::Instance().SetTextureStageState(3, platform::TextureStageState::AddressV, platform::AddressClamp);
    if (ripples) {
        // The frame moves on only while the game clock runs.
        fcGraphicsDeviceXbox* console = fcGraphicsDeviceXbox::Instance;
        if (FcFrameClock::Global().game_frame_ms != 0 && console != nullptr) {
            // While the clock stands still the member keeps its value, so the ripples freeze on
            // the current frame.
            m_rippleFrame = FcWaterResources::RippleFrame(console->frame_count, env.second[2]);
        }
        RenderStateCache& cache = RenderStateCache::Instance();
        // The remainder keeps the index inside the array whatever frame number is stored.
        cache.SetTexture(0, m_rippleTextures[m_rippleFrame % FcWaterResources::kRippleFrames]);
        cache.SetTextureStageState(0, platform::TextureStageState::MipFilter, platform::FilterLinear);
        // The coordinates come from world positions and run far past 1, so the ripple map has to
        // repeat.
        cache.SetTextureStageState(0, platform::TextureStageState::AddressU, platform::AddressWrap);
        cache.SetTextureStageState(0, platform::TextureStageState::AddressV, platform::AddressWrap);
        // The bump matrix: the view's horizontal turn, scaled by the
        // strength and the zoom.
        const FcMatrix3x3& r = camera.view_transform.rotation;
        // The square of p weakens the ripples quickly as the view narrows: strength 1 with p = 0.5
        // gives 0.0625.
        const float k = strength * p * p * 0.25f;
        // Just the x and z terms of the rotation are used, because the ripples lie in the
        // horizontal plane.
        const float bump[4] = {r.m00 * k, r.m02 * k, r.m20 * k, r.m22 * k};
        // Set on stage 1, where the reflection is, while the ripple map that disturbs it sits on
        // stage 0. The index arithmetic needs the four matrix states to follow one another.
        for (u32 i = 0; i < 4; ++i) {
            cache.SetTextureStageState(1,
                                       static_cast<platform::TextureStageState>(
                                           static_cast<u32>(platform::TextureStageState::BumpMatrix00) + i),
                                       FloatBits(bump[i]));
        }
    }
    // Counter-clockwise faces culled: the triangle that joins one row of the
    // strip to the next faces away and is not drawn over the row.
    SetState(RenderState::CullMode, platform::CullCounterClockwise);
    // Switched on outright, because RenderBackground has turned it off and the water is not tested
    // against the fog key.
    SetState(RenderState::FogEnable, 1);
    // Opaque water replaces what is under it; otherwise the pixel's alpha decides how much shows
    // through.
    if (opaque) {
        SetState(RenderState::BlendEnable, 0);
    } else {
        SetState(RenderState::BlendEnable, 1);
        SetState(RenderState::SourceBlend, platform::BlendSourceAlpha);
        SetState(RenderState::DestinationBlend, platform::BlendInvSourceAlpha);
    }
    if (gl != nullptr) {
        platform::VertexAttributeFormat format;
        format.inputs[0] = platform::VertexAttribute{0, 0, platform::AttributeFloat2};
        // The grid's stream is set on the device directly, past the stream cache. Unbinding first
        // keeps the cache from taking an earlier surface for still bound.
        fcStreamCache::Get().Unbind(0);
        // The stride of 8 is two floats per vertex. The array lies in this object's memory and
        // must stay unchanged while it is drawn.
        gl->SetStreamSource(0, m_gridVertices, FcWaterResources::kGridVertices, 8);
        gl->RunPushBuffer(m_gridIndices, FcWaterResources::kGridIndices);
        // Takes the grid off again, which agrees with the empty stream 0 that the cache now holds.
        gl->SetStreamSource(0, nullptr, 0, 0);
    }

    // Back to the states the other passes expect.
    // Stage 1 back to the placeholder (an empty stage would read as opaque
    // black).
    fcTextureStageCache::Get().Forget();
    fcTextureStageCache::Get().SetStageTexture(nullptr, 1);
    // Undoes the projected lookup, which would distort the next texture drawn through stage 1.
    RenderStateCache::Instance().SetTextureStageState(1, platform::TextureStageState::Projected, 0);
    // Zeroes the bump matrix also after flat water, which never set it, so the stage ends the same
    // either way.
    for (u32 i = 0; i < 4; ++i) {
        RenderStateCache::Instance().SetTextureStageState(
            1, static_cast<platform::TextureStageState>(static_cast<u32>(platform::TextureStageState::BumpMatrix00) + i),
            0);
    }
    fcTextureStageCache::Get().SetStageTexture(nullptr, 0);
    fcTextureStageCache::Get().SetStageTexture(nullptr, 3);
    // Just these two stages were clamped. Stage 0 was set to wrap for the ripples and needs no
    // change.
    for (const u32 stage : {1u, 3u}) {
        RenderStateCache::Instance().SetTextureStageState(stage, platform::TextureStageState::AddressU,
                                                          platform::AddressWrap);
        RenderStateCache::Instance().SetTextureStageState(stage, platform::TextureStageState::AddressV,
                                                          platform::AddressWrap);
    }
    // Culling was off for the marking and is set here for whatever comes next; the lines below end
    // the stencil use and bring depth writing back.
    SetState(RenderState::CullMode, platform::CullCounterClockwise);
    SetState(RenderState::BlendEnable, 0);
    SetState(RenderState::StencilWriteMask, 0xFF);
    SetState(RenderState::StencilFunction, platform::CompareAlways);
    SetState(RenderState::StencilEnable, 0);
    SetState(RenderState::DepthFunction, platform::CompareLessEqual);
    SetState(RenderState::DepthWriteEnable, 1);
    SetState(RenderState::ColourWriteMask, platform::kColourWriteAll);
    RenderMarkers::End();
}
