/*
 * Collects what one view draws in a frame, culls it and hands it to the renderers. Static
 * instances, their contexts and flares persist between frames, while submitted renderables,
 * lights, projectors and flares last for one. Both static and dynamic models end up as entries of
 * the one fixed-size dynamic array, which the opaque and the alpha renderer read in turn. A frame
 * runs from BeginFrame through SetCamera and SetViewport to the submissions and then Render, since
 * culling needs both the camera and the viewport.
 */
#include "graphics/xbox/renderlist/fcRenderListXbox.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/device/fsViewRecord.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderlist/FcAlphaRenderer.h"
#include "graphics/xbox/renderlist/FcLensFlareRenderer.h"
#include "graphics/xbox/renderlist/FcSceneRenderer.h"
#include "graphics/xbox/renderlist/RenderMarkers.h"
#include "graphics/xbox/renderlist/ShaderSharing.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "scene/items/FiRenderContext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

FC_DEFINE_CLASS(fcRenderListXbox, FiRenderList, GetGraphicsDeviceXboxModule)
{
    FC_FIELD_AS(static_instances, FtStaticInstances);
    FC_FIELD_AS(static_render_contexts, FtStaticRenderContexts);
    FC_FIELD(static_flares);
}

namespace {

// The largest magnitude keeps a scaled sphere large enough on each axis, and a mirrored axis (-2)
// counts as 2.
float LargestScale(const FcTransform& t)
{
    return std::max({std::fabs(t.scaling.x), std::fabs(t.scaling.y), std::fabs(t.scaling.z)});
}

// The 15 words of a transform, compared as bits: a context is shared only
// with an exactly equal one.
void TransformWords(const FcTransform& t, u32 out[15])
{
    const float f[15] = {t.scaling.x,    t.scaling.y,    t.scaling.z,    t.rotation.m00, t.rotation.m01,
                         t.rotation.m02, t.rotation.m10, t.rotation.m11, t.rotation.m12, t.rotation.m20,
                         t.rotation.m21, t.rotation.m22, t.translation.x, t.translation.y, t.translation.z};
    for (u32 i = 0; i < 15; ++i) {
        out[i] = std::bit_cast<u32>(f[i]);
    }
}

// Comparing bits tells 0.0 from -0.0, so two transforms that differ only in that get separate
// contexts.
bool SameWords(const FcTransform& a, const FcTransform& b)
{
    u32 wa[15];
    u32 wb[15];
    TransformWords(a, wa);
    TransformWords(b, wb);
    return std::equal(wa, wa + 15, wb);
}

} // namespace

fcRenderListXbox::~fcRenderListXbox()
{
    ClearStaticInstances();
    ClearFrame();
    delete[] m_dynamic;
}

// Drops the current frame but keeps the static instances, whose capacity only grows here. If the
// allocation fails the capacity becomes 0, so each later Append is refused instead of writing
// through null.
void fcRenderListXbox::Init(u32 staticCapacity, u32 dynamicCapacity)
{
    ClearFrame();
    delete[] m_dynamic;
    if (staticCapacity > static_instances.capacity) {
        static_instances.SetCapacity(staticCapacity);
    }
    m_dynamic = dynamicCapacity != 0 ? new (std::nothrow) sInstance[dynamicCapacity] : nullptr;
    m_dynamicCapacity = m_dynamic != nullptr ? dynamicCapacity : 0;
}

void fcRenderListXbox::AddStaticFlare(const FsLensFlare& flare)
{
    static_flares.Add(flare);
}

// Appends without looking for an equal transform, so context indices follow the order of the
// calls.
void fcRenderListXbox::AddStaticContext(const FcTransform& transform)
{
    FcTriangle context;
    context.transform = transform;
    static_render_contexts.Add(context);
}

void fcRenderListXbox::AddStaticInstance(FiModel* model, FiRenderContext* context, const FcVector& centroid,
                                         float radius)
{
    if (model == nullptr) {
        return;
    }
    // A missing context or transform stands for the default transform, which is then searched for
    // like another.
    const FcTransform* transform = context != nullptr ? context->GetTransform() : nullptr;
    const FcTransform placed = transform != nullptr ? *transform : FcTransform{};
    s32 index = -1;
    for (u32 i = 0; i < static_render_contexts.count; ++i) {
        if (SameWords(static_render_contexts[i].transform, placed)) {
            index = static_cast<s32>(i);
            break;
        }
    }
    if (index < 0) {
        const u32 before = static_render_contexts.count;
        AddStaticContext(placed);
        // An unchanged count means that the context could not be added; the instance is then left
        // out, as it would have no valid index.
        if (static_render_contexts.count == before) {
            return;
        }
        index = static_cast<s32>(before);
    }
    AddLoadedStaticInstance(model, index, centroid, radius);
}

void fcRenderListXbox::AddLoadedStaticInstance(FiModel* model, s32 contextIndex, const FcVector& centroid,
                                               float radius)
{
    // The model's reference is taken only after the instance has been stored, so that
    // ClearStaticInstances releases exactly what was taken. The context index is not checked here;
    // GetStaticContext answers null for a bad one and culling skips the instance.
    if (model == nullptr || static_instances.Add(fsStaticInstance{model, contextIndex, centroid, radius}) == nullptr) {
        return;
    }
    model->AddReference();
}

FiRenderContext* fcRenderListXbox::GetStaticContext(s32 index)
{
    // The identity index is a marker and no position in the array, so it is tested before the
    // range.
    if (index == kIdentityContext) {
        return &m_identity;
    }
    if (index < 0 || static_cast<u32>(index) >= static_render_contexts.count) {
        return nullptr;
    }
    return &static_render_contexts[static_cast<u32>(index)];
}

bool fcRenderListXbox::AreContextIndicesValid() const
{
    // The search answers the instance count when it finds no bad index.
    return FindBadContextIndex(static_instances, static_render_contexts.count) == static_instances.count;
}

void fcRenderListXbox::AddFlare(FsLensFlare* flare)
{
    // Only the pointer is kept, so the flare has to live until Render has drawn it; flares beyond
    // the limit are dropped silently.
    if (flare != nullptr && m_flareCount < kMaxFlares) {
        m_flares[m_flareCount++] = flare;
    }
}

void fcRenderListXbox::AddProjector(const FsProjector& projector)
{
    // The four nearest in front of the camera; a nearer one takes the place
    // of the farthest held (the earliest of equals).
    const FsCameraFrame& frame = FcCameraState::Global.frame;
    // Depth is measured along the view direction. With a radius of 2, a projector at depth -2 is
    // wholly behind the camera and refused, while one at -1.9 goes on to the sphere test. Both
    // tests read the global camera state, so the frame's camera and viewport must be set first.
    const float depth = frame.forward.Dot(projector.position - frame.position);
    if (depth <= -projector.radius || !FcCameraState::Global.IsSphereVisible(projector.position, projector.radius)) {
        return;
    }
    if (m_projectorCount < kMaxProjectors) {
        m_projectors[m_projectorCount] = projector;
        m_projectorDepths[m_projectorCount++] = depth;
        return;
    }
    u32 farthest = 0;
    for (u32 i = 1; i < kMaxProjectors; ++i) {
        if (m_projectorDepths[i] > m_projectorDepths[farthest]) {
            farthest = i;
        }
    }
    // A projector exactly as deep as the farthest one held does not replace it.
    if (depth < m_projectorDepths[farthest]) {
        m_projectors[farthest].texture.Release();
        m_projectors[farthest] = projector;
        m_projectorDepths[farthest] = depth;
    }
}

void fcRenderListXbox::AddLight(const FsLight& light)
{
    if (m_lightCount < kMaxLights) {
        m_lights[m_lightCount++] = light;
    }
}

void fcRenderListXbox::SetGlobalConstants(const float constants[6])
{
    std::copy(constants, constants + 6, m_globalConstants);
}

bool fcRenderListXbox::Append(const FsRenderEntry& entry)
{
    if (m_dynamicCount >= m_dynamicCapacity) {
        return false;
    }
    m_dynamic[m_dynamicCount++] = entry;
    return true;
}

// Tests the model's sphere, centred on the context's translation, against the view and then
// against a minimum size on screen. A skinned model gets four times its radius for the first test
// and 4 x 0.0375 = 0.15 of it for the second: radius 2 at scale 3 gives 6, then 24, then 0.9.
bool fcRenderListXbox::PassesModelTest(FiRenderable* renderable, FiRenderContext* context) const
{
    const FcTransform* world = context != nullptr ? context->GetTransform() : nullptr;
    const FcTransform placed = world != nullptr ? *world : FcTransform{};
    float r = renderable->GetRadius() * LargestScale(placed);
    const bool skinned = (renderable->type_tag & kRenderSkinned) != 0;
    if (skinned) {
        r *= 4.0f;
    }
    if (!FcCameraState::Global.IsSphereVisible(placed.translation, r)) {
        return false;
    }
    if (skinned) {
        r *= 0.0375f;
    }
    // Too small on screen to matter.
    const FsCameraFrame& frame = m_camera;
    const float distance = (placed.translation - frame.position).Length();
    // With a half-angle tangent of 0.75 and an inverse cosine of 1.25, a radius of 0.9 passes
    // while the distance is below 0.9 x 1.25 / (0.75 x 0.0125) = 120.
    return r * frame.inv_cos_half_fov > distance * frame.tan_half_fov * 0.0125f;
}

// Moves the box's eight corners into view space, counts those outside each plane and takes the
// depth keys from the nearest and farthest corner. A box without valid bounds is kept with zero
// keys, since nothing can be said against it.
bool fcRenderListXbox::BoxTest(FsRenderEntry& entry) const
{
    const FcBoundingBox& box = entry.renderable->GetBoundingBox();
    if (!box.valid) {
        entry.near_key = 0;
        entry.far_key = 0;
        return true;
    }
    // The corners are scaled about the object's origin and not the box's centre: a skinned box
    // from 1 to 2 becomes one from 8 to 16.
    const float grow = (entry.renderable->type_tag & kRenderSkinned) != 0 ? 8.0f : 1.0f;
    // Particles are made and drawn in world space, so their box is too: the
    // context's transform must not move it again.
    const bool worldBox = entry.kind == kEntryStaticIdentity || (entry.renderable->type_tag & kRenderParticle) != 0;
    const FcTransform* world = entry.context != nullptr && !worldBox ? entry.context->GetTransform() : nullptr;
    const FcTransform& view = FcCameraState::Global.view_transform;
    const float sx = m_view.slope_x[0];
    // With a slope of 1 and an inverse aspect of 0.75, a corner at z = 10 is outside to the right
    // beyond x = 10 and above beyond y = 7.5.
    const float sy = sx * m_view.inverse_aspect[0];
    const float nearPlane = m_view.near_plane[0];
    const float farPlane = m_view.far_plane[0];
    u32 nearCount = 0, farCount = 0, right = 0, left = 0, top = 0, bottom = 0;
    float minZ = 0.0f, maxZ = 0.0f;
    for (u32 c = 0; c < 8; ++c) {
        FcVector p{(c & 1) ? box.xmax : box.xmin, (c & 2) ? box.ymax : box.ymin, (c & 4) ? box.zmax : box.zmin};
        p = FcVector{p.x * grow, p.y * grow, p.z * grow};
        if (world != nullptr) {
            p = world->TransformPoint(p);
        }
        p = view.TransformPoint(p);
        nearCount += p.z < nearPlane ? 1 : 0;
        farCount += p.z > farPlane ? 1 : 0;
        right += p.x > sx * p.z ? 1 : 0;
        left += p.x < -sx * p.z ? 1 : 0;
        top += p.y > sy * p.z ? 1 : 0;
        bottom += p.y < -sy * p.z ? 1 : 0;
        minZ = c == 0 ? p.z : std::min(minZ, p.z);
        maxZ = c == 0 ? p.z : std::max(maxZ, p.z);
    }
    // Only a box with all eight corners outside the same plane is rejected. One whose corners lie
    // outside different planes may still cross the view and is kept.
    if (nearCount == 8 || farCount == 8 || right == 8 || left == 8 || top == 8 || bottom == 8) {
        return false;
    }
    // A box reaching behind the camera has a negative nearest depth, which is clamped to key 0.
    entry.near_key = minZ < 0.0f ? 0 : DepthKey(minZ);
    entry.far_key = DepthKey(maxZ);
    return true;
}

// Splits a model into one entry per surface, each carrying the model and the shared context. Once
// the array is full the remaining surfaces are dropped, so a model can be drawn in part.
void fcRenderListXbox::AppendSurfaces(FiRenderable* model, FiRenderContext* context, u32 kind, bool test)
{
    fiModelXbox* xbox = CastObject<fiModelXbox>(model);
    if (xbox == nullptr) {
        return;
    }
    for (fcSurfaceXbox* surface : xbox->surfaces) {
        if (m_dynamicCount >= m_dynamicCapacity) {
            return;
        }
        if (surface == nullptr) {
            continue;
        }
        // Surfaces that skip the box test carry zero keys.
        FsRenderEntry entry{surface, xbox, context, 0, 0, kind};
        const bool skip = !test || (surface->type_tag & kRenderSkinned) != 0;
        if (skip || BoxTest(entry)) {
            Append(entry);
        }
    }
}

// Chooses how a renderable enters the list: whole before the view is known, as separate surfaces
// for a model, otherwise as one box-tested entry. With culling off no test is made, and the
// entry's kind records that.
void fcRenderListXbox::SubmitModel(FiRenderable* renderable, FiRenderContext* context)
{
    if (renderable == nullptr || m_dynamicCount >= m_dynamicCapacity) {
        return;
    }
    const u32 kind = m_culling ? kEntryDynamic : kEntryUnculled;
    const bool ofSurfaces = (renderable->type_tag & kRenderModelOfSurfaces) != 0;
    if (!m_cameraSet || !m_viewportSet) {
        // Nothing to cull against yet: kept whole, as submitted.
        Append(FsRenderEntry{renderable, nullptr, context, 0, 0, kind});
        return;
    }
    // One sphere test for the whole model comes first and can spare the box tests of all its
    // surfaces.
    if (m_culling && ofSurfaces && !PassesModelTest(renderable, context)) {
        return;
    }
    // The flag alone is not enough: a renderable that carries it but is no fiModelXbox falls
    // through and becomes a single entry.
    if (ofSurfaces && CastObject<fiModelXbox>(renderable) != nullptr) {
        AppendSurfaces(renderable, context, kind, m_culling);
        return;
    }
    FsRenderEntry entry{renderable, nullptr, context, 0, 0, kind};
    if (!m_culling || BoxTest(entry)) {
        Append(entry);
    }
}

void fcRenderListXbox::SetCamera(const FsCameraFrame& frame)
{
    // The first camera of a frame stays until ClearFrame; later calls are ignored, so entries
    // already culled and those still to come use the same view.
    if (m_cameraSet) {
        return;
    }
    m_camera = frame;
    m_cameraSet = true;
    FcCameraState::Global.SetFrame(frame);
    BuildViewCullConstants(m_view);
}

void fcRenderListXbox::SetViewport(const FsViewport& viewport)
{
    if (m_viewportSet) {
        return;
    }
    m_viewport = viewport;
    m_viewportSet = true;
    FcCameraState::Global.SetViewport(viewport);
    // SetCamera and SetViewport may come in either order, so both rebuild the cull constants and
    // the second call completes them.
    BuildViewCullConstants(m_view);
}

void fcRenderListXbox::ClearFrame()
{
    m_dynamicCount = 0;
    m_lightCount = 0;
    m_flareCount = 0;
    // Projectors hold their textures by reference, which must be released before the count is
    // zeroed, as the slots are no longer visited afterwards.
    for (u32 i = 0; i < m_projectorCount; ++i) {
        m_projectors[i].texture.Release();
    }
    m_projectorCount = 0;
    m_cameraSet = false;
    m_viewportSet = false;
}

void fcRenderListXbox::ClearStaticInstances()
{
    // The references taken by AddLoadedStaticInstance are given back while the array still names
    // the models.
    for (fsStaticInstance& instance : static_instances) {
        if (instance.model != nullptr) {
            instance.model->ReleaseReference();
        }
    }
    static_instances = FcArray<fsStaticInstance>();
    static_render_contexts = FcArray<FcTriangle>();
    static_flares = FcArray<FsLensFlare>();
}

void fcRenderListXbox::Reset()
{
    ClearFrame();
    ClearStaticInstances();
    FcCameraState::Global.SetWorldTransform(FcTransform{});
}

void fcRenderListXbox::BeginFrame()
{
    ClearFrame();
    FcCameraState::Global.SetWorldTransform(FcTransform{});
    // Culling may have been left off by the previous frame, so each frame turns it on again.
    m_culling = true;
}

// Appends the surfaces of the visible static instances behind the dynamic entries already
// submitted. The tests run from cheap to costly: visibility bit, sphere, size on screen, then a
// box for each surface.
void fcRenderListXbox::CullStaticInstances(const u32* visibleBits)
{
    const FsCameraFrame& frame = m_camera;
    for (u32 i = 0; i < static_instances.count; ++i) {
        // Each instance has one bit in order, 32 to a word: instance 37 is bit 5 of word 1. A null
        // pointer means no instance is ruled out beforehand.
        if (visibleBits != nullptr && (visibleBits[i / 32] & (1u << (i % 32))) == 0) {
            continue;
        }
        const fsStaticInstance& instance = static_instances[i];
        if (instance.model == nullptr || !FcCameraState::Global.IsSphereVisible(instance.centroid, instance.radius)) {
            continue;
        }
        const float distance = (instance.centroid - frame.position).Length();
        // With a tangent of 0.75 and an inverse cosine of 1.25, an instance of radius 1 is kept
        // below a distance of 100. The negated comparison also skips an instance whose size or
        // distance is not a number.
        if (!(instance.radius * frame.inv_cos_half_fov > distance * frame.tan_half_fov / 60.0f)) {
            continue;
        }
        FiRenderContext* context = GetStaticContext(instance.context_index);
        if (context == nullptr) {
            continue;
        }
        // The identity kind lets BoxTest leave out the world transform.
        const u32 kind = instance.context_index == kIdentityContext ? kEntryStaticIdentity : kEntryStatic;
        AppendSurfaces(instance.model, context, kind, true);
        if (m_dynamicCount >= m_dynamicCapacity) {
            return;
        }
    }
}

void fcRenderListXbox::Render(const u32* visibleBits)
{
    RenderMarkers::Begin(0xFF8F8F8F, "RenderList (%u static, %u dynamic)", static_instances.count, m_dynamicCount);
    // The view draws into its own viewport, and keeps its record there.
    fcGraphicsDeviceXbox* device = fcGraphicsDeviceXbox::Instance;
    fsViewRecord* record = nullptr;
    if (device != nullptr && m_viewportSet) {
        device->SetViewport(m_viewport);
        record = device->FindViewRecord(m_viewport);
    }
    // This grows the dynamic array and Render does not shrink it again, so BeginFrame must run
    // before the next Render or the static surfaces would be listed twice.
    CullStaticInstances(visibleBits);

    // The set only points into the list's arrays, which therefore must not change until both
    // renderers have returned.
    FsLightingSet lighting;
    lighting.ambient = m_ambient;
    lighting.lights = m_lights;
    lighting.light_count = m_lightCount;
    lighting.projectors = m_projectors;
    lighting.projector_depths = m_projectorDepths;
    lighting.projector_count = m_projectorCount;
    lighting.global_constants = m_globalConstants;

    FcSceneRenderer::Get().SetViewRecord(record);
    FcSceneRenderer::Get().RenderOpaque(m_dynamic, m_dynamicCount, lighting, m_environment);
    FcAlphaRenderer::Get().RenderAlpha(m_dynamic, m_dynamicCount, lighting, m_environment);

    // Static flares take the places that the frame's own flares left free; those beyond the limit
    // are not drawn.
    for (u32 i = 0; i < static_flares.count && m_flareCount < kMaxFlares; ++i) {
        m_flares[m_flareCount++] = &static_flares[i];
    }
    FcLensFlareRenderer::Get().RenderLensFlares(m_flares, m_flareCount, m_camera, m_viewport);

    // The list's own camera and viewport are set again, so the matrix saved below is this view's
    // whatever the passes left in the global state. Saving it last leaves the record's earlier
    // matrix in place while the passes run.
    FcCameraState::Global.Set(m_camera, m_viewport);
    FcCameraState::Global.UpdateMatrix(1);
    if (record != nullptr) {
        std::copy(FcCameraState::Global.view_projection, FcCameraState::Global.view_projection + 16,
                  record->previous_view_projection);
    }
    // The frame's flares belong to their items, which may go once the frame
    // is drawn: the list keeps none of them past its frame.
    m_flareCount = 0;
    RenderMarkers::End();
}

// Shares shaders among the static and the submitted models through one table, which lasts only for
// this call. It also turns static contexts equal to the default transform into the identity index,
// so that culling skips their transform.
void fcRenderListXbox::PrepareStaticInstances()
{
    ShaderSharing sharing;
    for (fsStaticInstance& instance : static_instances) {
        sharing.ShareModel(CastObject<fiModelXbox>(instance.model));
        FiRenderContext* context = GetStaticContext(instance.context_index);
        if (context != nullptr && instance.context_index != kIdentityContext &&
            SameWords(*context->GetTransform(), FcTransform{})) {
            instance.context_index = kIdentityContext;
        }
    }
    for (u32 i = 0; i < m_dynamicCount; ++i) {
        // Only entries that hold a whole model pass this cast, namely those submitted before the
        // camera and viewport were set; surfaces are skipped.
        fiModelXbox* model = CastObject<fiModelXbox>(m_dynamic[i].renderable);
        if (model == nullptr) {
            continue;
        }
        const FcBoundingBox& box = model->bounding_box;
        if (box.valid) {
            // PassesModelTest centres its sphere on the model's origin, so the radius must reach
            // the farthest corner from there: a box from (0, 0, 0) to (3, 4, 0) needs 5, not half
            // its diagonal of 2.5.
            float largest = 0.0f;
            for (u32 c = 0; c < 8; ++c) {
                const FcVector p{(c & 1) ? box.xmax : box.xmin, (c & 2) ? box.ymax : box.ymin,
                                 (c & 4) ? box.zmax : box.zmin};
                largest = std::max(largest, p.Length());
            }
            model->radius = largest;
        }
        sharing.ShareModel(model);
    }
}
