#pragma once

#include "core/object/ClassRegistration.h"

class FcColour;
class FcVector;
class FiModel;
class FiRenderable;
class FiRenderContext;
struct FsCameraFrame;
struct FsLensFlare;
struct FsLight;
struct FsProjector;
struct FsViewport;

// The environment of a list's view: a flag and five floats, then ten floats
// and a flag (fog and sky settings that the renderer reads).
struct FsRenderEnvironment {
    u32 first_flag = 0;
    float first[5] = {};
    float second[10] = {};
    u32 second_flag = 0;
};

// Collects, for one view and one frame, the static instances, the submitted
// renderables, the lights, lens flares and projectors, and draws them.
// Created by the graphics device and owned by its caller. Each frame:
// BeginFrame; SetCamera and SetViewport; the submissions; Render. Lists are
// sized once (Init); a frame's submissions beyond the limits (512 flares,
// 32 lights, the dynamic capacity) are dropped without a report.
class FiRenderList : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiRenderList);

public:
    static constexpr u32 kMaxFlares = 512;
    static constexpr u32 kMaxLights = 32;

    virtual void Init(u32 staticCapacity, u32 dynamicCapacity) = 0;
    virtual void AddStaticFlare(const FsLensFlare& flare) = 0;
    // The model's reference is held; the list reads the instance's world
    // transform through the context.
    virtual void AddStaticInstance(FiModel* model, FiRenderContext* context, const FcVector& centroid,
                                   float radius) = 0;
    virtual void AddFlare(FsLensFlare* flare) = 0;
    // Only when the projector's sphere is visible to the global camera state.
    virtual void AddProjector(const FsProjector& projector) = 0;
    virtual void AddLight(const FsLight& light) = 0;
    virtual void SetGlobalConstants(const float constants[6]) = 0;
    // Kept for this frame when it survives frustum culling (unless culling is
    // off); a null renderable is ignored.
    virtual void SubmitModel(FiRenderable* renderable, FiRenderContext* context) = 0;
    // The first call of a frame only; also sets the global camera state.
    virtual void SetCamera(const FsCameraFrame& frame) = 0;
    virtual void SetViewport(const FsViewport& viewport) = 0;
    virtual void SetAmbientColour(const FcColour& colour) = 0;
    virtual void SetEnvironment(const FsRenderEnvironment& environment) = 0;
    // Empties the frame and the static instances and forgets the camera.
    virtual void Reset() = 0;
    // As Reset, but the static instances stay and culling is on again.
    virtual void BeginFrame() = 0;
    virtual void DisableCulling() = 0;
    virtual void EnableCulling() = 0;
    virtual const FsCameraFrame& GetCamera() = 0;
    virtual const FsViewport& GetViewport() = 0;
    // Draws the static instances whose bit is set (all when null) and what
    // was submitted this frame.
    virtual void Render(const u32* visibleBits) = 0;
    virtual void PrepareStaticInstances() = 0;
};
