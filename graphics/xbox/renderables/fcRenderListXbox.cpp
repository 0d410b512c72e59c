/*
 * Collects what a frame is to show: static instances that stay until cleared, and models, lights,
 * flares and projectors that are gathered anew each frame. Init sizes the two instance arrays,
 * BeginFrame empties the frame's part, and the camera should be set before models and projectors
 * are added, since both are culled against the global camera state on the way in. Every list but
 * the static flares has a fixed capacity and drops what does not fit.
 */
#include "graphics/xbox/renderables/fcRenderListXbox.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiModel.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "scene/items/FiRenderContext.h"

#include <algorithm>
#include <cmath>
#include <new>

FC_DEFINE_CLASS(fcRenderListXbox, FiRenderList, GetGraphicsDeviceXboxModule) {}

namespace {

// Streaks carry the first tag, and the ribbon trails and flat trails share the second.
constexpr u32 kParticleTags[] = {0x1002, 0x1004};

bool IsParticleRenderable(const FiRenderable* renderable)
{
    return std::find(std::begin(kParticleTags), std::end(kParticleTags), renderable->type_tag) !=
           std::end(kParticleTags);
}

float LargestScale(const FcTransform& t)
{
    // Absolute values, as a mirrored axis has a negative scale. Taking the largest axis keeps a
    // scaled sphere around the whole object: (1, -3, 2) gives 3.
    return std::max({std::fabs(t.scaling.x), std::fabs(t.scaling.y), std::fabs(t.scaling.z)});
}

} // namespace

fcRenderListXbox::~fcRenderListXbox()
{
    // The static models' references have to be given back while the array that lists them still
    // exists.
    ClearStaticInstances();
    ClearFrame();
    delete[] m_static;
    delete[] m_dynamic;
}

void fcRenderListXbox::Init(u32 staticCapacity, u32 dynamicCapacity)
{
    ClearStaticInstances();
    ClearFrame();
    delete[] m_static;
    delete[] m_dynamic;
    // If the allocation fails, the capacity becomes 0, so later additions are dropped and nothing
    // is written through a null array.
    m_static = staticCapacity != 0 ? new (std::nothrow) sStaticInstance[staticCapacity] : nullptr;
    m_staticCapacity = m_static != nullptr ? staticCapacity : 0;
    m_dynamic = dynamicCapacity != 0 ? new (std::nothrow) sInstance[dynamicCapacity] : nullptr;
    m_dynamicCapacity = m_dynamic != nullptr ? dynamicCapacity : 0;
}

void fcRenderListXbox::AddStaticFlare(const FsLensFlare& flare)
{
    m_staticFlares.Add(flare);
}

void fcRenderListXbox::AddStaticInstance(FiModel* model, FiRenderContext* context, const FcVector& centroid,
                                         float radius)
{
    if (model == nullptr || m_staticCount >= m_staticCapacity) {
        return;
    }
    // The list holds a reference on the model until ClearStaticInstances. None is taken on the
    // context, so its owner has to keep it alive as long as the instance is listed.
    model->AddReference();
    m_static[m_staticCount++] = sStaticInstance{model, context, centroid, radius};
}

void fcRenderListXbox::AddFlare(FsLensFlare* flare)
{
    if (flare != nullptr && m_flareCount < kMaxFlares) {
        m_flares[m_flareCount++] = flare;
    }
}

void fcRenderListXbox::AddProjector(const FsProjector& projector)
{
    // Tested against whatever the global camera holds at this moment, even if this frame's camera
    // has not been set yet.
    if (m_projectorCount < kMaxProjectors &&
        FcCameraState::Global.IsSphereVisible(projector.position, projector.radius)) {
        m_projectors[m_projectorCount++] = projector;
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

bool fcRenderListXbox::IsVisible(FiRenderable* renderable, FiRenderContext* context) const
{
    // When there is nothing to test against, the answer is visible, so an object is drawn
    // needlessly rather than lost.
    if (!m_culling || !m_cameraSet || context == nullptr) {
        return true;
    }
    const FcTransform* world = context->GetTransform();
    if (world == nullptr) {
        return true;
    }
    if (IsParticleRenderable(renderable)) {
        // Particles are culled by their box, which follows the emitter.
        const FcBoundingBox& box = renderable->GetBoundingBox();
        if (!box.valid) {
            return true;
        }
        // The sphere around the box has its centre in the middle and half the diagonal as radius:
        // a box from 0 to 2 on each axis gives centre (1, 1, 1) and radius 1.73.
        const FcVector centre{(box.xmin + box.xmax) * 0.5f, (box.ymin + box.ymax) * 0.5f,
                              (box.zmin + box.zmax) * 0.5f};
        const FcVector half{(box.xmax - box.xmin) * 0.5f, (box.ymax - box.ymin) * 0.5f,
                            (box.zmax - box.zmin) * 0.5f};
        return FcCameraState::Global.IsSphereVisible(world->TransformPoint(centre),
                                                     half.Length() * LargestScale(*world));
    }
    return FcCameraState::Global.IsSphereVisible(world->translation,
                                                 renderable->GetRadius() * LargestScale(*world));
}

void fcRenderListXbox::SubmitModel(FiRenderable* renderable, FiRenderContext* context)
{
    // A null renderable is ignored rather than kept for the pipelines to
    // draw; a full list drops the instance.
    if (renderable == nullptr || m_dynamicCount >= m_dynamicCapacity || !IsVisible(renderable, context)) {
        return;
    }
    // Both pointers are stored without taking a reference, so the renderable and its context have
    // to last until the frame is done.
    m_dynamic[m_dynamicCount++] = sInstance{renderable, context};
}

void fcRenderListXbox::SetCamera(const FsCameraFrame& frame)
{
    // The first camera of a frame wins; later calls are ignored until ClearFrame resets the flag.
    // SetViewport follows the same rule.
    if (m_cameraSet) {
        return;
    }
    m_camera = frame;
    m_cameraSet = true;
    FcCameraState::Global.SetFrame(frame);
}

void fcRenderListXbox::SetViewport(const FsViewport& viewport)
{
    if (m_viewportSet) {
        return;
    }
    m_viewport = viewport;
    m_viewportSet = true;
    FcCameraState::Global.SetViewport(viewport);
}

void fcRenderListXbox::ClearFrame()
{
    m_dynamicCount = 0;
    m_lightCount = 0;
    m_flareCount = 0;
    // Projectors are stored by value with their texture, so resetting the count alone would leave
    // textures held in unused slots.
    for (u32 i = 0; i < m_projectorCount; ++i) {
        m_projectors[i].texture.Release();
    }
    m_projectorCount = 0;
    m_cameraSet = false;
    m_viewportSet = false;
}

void fcRenderListXbox::ClearStaticInstances()
{
    for (u32 i = 0; i < m_staticCount; ++i) {
        // Gives back the reference that AddStaticInstance took, once for each entry, so a model
        // added twice is released twice.
        m_static[i].model->ReleaseReference();
    }
    m_staticCount = 0;
    m_staticFlares = FcArray<FsLensFlare>();
}

void fcRenderListXbox::Reset()
{
    // Unlike BeginFrame, this also drops the static instances and flares, and it leaves the
    // culling flag as it was.
    ClearFrame();
    ClearStaticInstances();
    FcCameraState::Global.SetWorldTransform(FcTransform{});
}

void fcRenderListXbox::BeginFrame()
{
    // Also clears the camera and viewport flags, so this frame's first SetCamera and SetViewport
    // take effect.
    ClearFrame();
    FcCameraState::Global.SetWorldTransform(FcTransform{});
    m_culling = true;
}

void fcRenderListXbox::Render(const u32*)
{
    // The pipelines that draw what the list holds come with the renderer.
    // The frame's flares belong to their items, which may go once the frame
    // is drawn: the list keeps none of them past its frame.
    m_flareCount = 0;
}
