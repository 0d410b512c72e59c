#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcVector.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/interfaces/FsLensFlare.h"
#include "graphics/interfaces/FsLight.h"
#include "graphics/interfaces/FsProjector.h"
#include "graphics/xbox/renderables/FcTriangle.h"
#include "graphics/xbox/renderer/FsViewCullConstants.h"
#include "graphics/xbox/renderlist/FsRenderEntry.h"
#include "graphics/xbox/renderlist/fsStaticInstance.h"

// The console's render list: what one view draws in one frame. Lists are
// sized by Init and reused every frame; submissions copy small records into
// the fixed arrays, so a frame allocates nothing. Render culls the static
// instances into the dynamic list, then runs the opaque, alpha and flare
// pipelines over it.
class fcRenderListXbox : public FiRenderList {
    FC_DECLARE_CLASS(fcRenderListXbox);

public:
    static constexpr u32 kMaxProjectors = 4;
    static constexpr u32 kMaxSharedShaders = 4096;
    // The context index of an instance placed by the identity transform.
    static constexpr s32 kIdentityContext = -1;

    using sStaticInstance = fsStaticInstance;
    using sInstance = FsRenderEntry;

    fcRenderListXbox() = default;
    ~fcRenderListXbox() override;

    void Init(u32 staticCapacity, u32 dynamicCapacity) override;
    void AddStaticFlare(const FsLensFlare& flare) override;
    void AddStaticInstance(FiModel* model, FiRenderContext* context, const FcVector& centroid,
                           float radius) override;
    void AddFlare(FsLensFlare* flare) override;
    void AddProjector(const FsProjector& projector) override;
    void AddLight(const FsLight& light) override;
    void SetGlobalConstants(const float constants[6]) override;
    void SubmitModel(FiRenderable* renderable, FiRenderContext* context) override;
    void SetCamera(const FsCameraFrame& frame) override;
    void SetViewport(const FsViewport& viewport) override;
    void SetAmbientColour(const FcColour& colour) override { m_ambient = colour; }
    void SetEnvironment(const FsRenderEnvironment& environment) override { m_environment = environment; }
    void Reset() override;
    void BeginFrame() override;
    void DisableCulling() override { m_culling = false; }
    void EnableCulling() override { m_culling = true; }
    const FsCameraFrame& GetCamera() override { return m_camera; }
    const FsViewport& GetViewport() override { return m_viewport; }
    void Render(const u32* visibleBits) override;
    void PrepareStaticInstances() override;

    // The context of a static instance (the identity context, or one of the
    // shared contexts); null for an index out of range.
    FiRenderContext* GetStaticContext(s32 index);
    u32 GetStaticContextCount() const { return static_render_contexts.count; }
    // Whether every instance names an existing context: a list read from a
    // file that fails this must not be drawn.
    bool AreContextIndicesValid() const;
    // Appends an instance as read from a file (no context lookup); the model
    // reference is taken.
    void AddLoadedStaticInstance(FiModel* model, s32 contextIndex, const FcVector& centroid, float radius);
    void AddStaticContext(const FcTransform& transform);

    // Culls the static instances whose bit is set into the dynamic list
    // (Render's first step, apart for tests and benchmarks).
    void CullStaticInstances(const u32* visibleBits);
    float GetProjectorDepth(u32 index) const { return m_projectorDepths[index]; }
    const FsProjector& GetProjector(u32 index) const { return m_projectors[index]; }
    const FsRenderEnvironment& GetEnvironment() const { return m_environment; }
    const FcColour& GetAmbientColour() const { return m_ambient; }
    FsLensFlare* const* GetFlares() const { return m_flares; }

    u32 GetStaticInstanceCount() const { return static_instances.count; }
    const sStaticInstance& GetStaticInstance(u32 index) const { return static_instances[index]; }
    u32 GetInstanceCount() const { return m_dynamicCount; }
    const sInstance& GetInstance(u32 index) const { return m_dynamic[index]; }
    u32 GetLightCount() const { return m_lightCount; }
    const FsLight& GetLight(u32 index) const { return m_lights[index]; }
    u32 GetFlareCount() const { return m_flareCount; }
    u32 GetStaticFlareCount() const { return static_flares.count; }
    u32 GetProjectorCount() const { return m_projectorCount; }
    bool IsCullingEnabled() const { return m_culling; }
    const float* GetGlobalConstants() const { return m_globalConstants; }

    // The stored fields: the scenery placed once after loading, the shared
    // transforms it is placed by, and the flares drawn every frame.
    FcArray<fsStaticInstance> static_instances;
    FcArray<FcTriangle> static_render_contexts;
    FcArray<FsLensFlare> static_flares;

private:
    fcRenderListXbox(const fcRenderListXbox&) = delete;
    void ClearFrame();
    void ClearStaticInstances();
    bool PassesModelTest(FiRenderable* renderable, FiRenderContext* context) const;
    // Fills the entry's keys and answers whether its box is in view.
    bool BoxTest(FsRenderEntry& entry) const;
    bool Append(const FsRenderEntry& entry);
    void AppendSurfaces(FiRenderable* model, FiRenderContext* context, u32 kind, bool test);

    sInstance* m_dynamic = nullptr;
    u32 m_dynamicCapacity = 0;
    u32 m_dynamicCount = 0;
    FcTriangle m_identity;
    FsLensFlare* m_flares[kMaxFlares] = {};
    u32 m_flareCount = 0;
    FsLight m_lights[kMaxLights];
    u32 m_lightCount = 0;
    FsProjector m_projectors[kMaxProjectors];
    float m_projectorDepths[kMaxProjectors] = {};
    u32 m_projectorCount = 0;
    float m_globalConstants[6] = {};
    FcColour m_ambient;
    FsRenderEnvironment m_environment;
    FsCameraFrame m_camera;
    FsViewport m_viewport;
    bool m_cameraSet = false;
    bool m_viewportSet = false;
    bool m_culling = true;
    FsViewCullConstants m_view;
};
