#pragma once

#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiRenderList.h"

#include <vector>

class FiRenderContext;
struct FsLensFlare;

// A render list that keeps what it is given in order and draws nothing. Its
// camera is the frame given to SetCamera (set anew at any time, unlike a
// console list's first call of a frame). Flares follow the lists' rule: at
// most 512 a frame, and none kept once the frame is rendered.
class tsRecordingRenderList : public FiRenderList {
    FC_DECLARE_CLASS(tsRecordingRenderList);

public:
    struct sSubmission {
        FiRenderable* renderable;
        FiRenderContext* context;
    };

    tsRecordingRenderList() = default;

    void Init(u32 staticCapacity, u32 dynamicCapacity) override {}
    void AddStaticFlare(const FsLensFlare& flare) override {}
    void AddStaticInstance(FiModel* model, FiRenderContext* context, const FcVector& centroid,
                           float radius) override {}
    void AddFlare(FsLensFlare* flare) override;
    void AddProjector(const FsProjector& projector) override {}
    void AddLight(const FsLight& light) override {}
    void SetGlobalConstants(const float constants[6]) override {}
    void SubmitModel(FiRenderable* renderable, FiRenderContext* context) override;
    void SetCamera(const FsCameraFrame& frame) override { camera = frame; }
    void SetViewport(const FsViewport& viewport) override { m_viewport = viewport; }
    void SetAmbientColour(const FcColour& colour) override {}
    void SetEnvironment(const FsRenderEnvironment& environment) override {}
    void Reset() override { BeginFrame(); }
    void BeginFrame() override;
    void DisableCulling() override {}
    void EnableCulling() override {}
    const FsCameraFrame& GetCamera() override { return camera; }
    const FsViewport& GetViewport() override { return m_viewport; }
    // Reads every flare kept (their positions), then forgets them.
    void Render(const u32* visibleBits) override;
    void PrepareStaticInstances() override {}

    FsCameraFrame camera;
    std::vector<sSubmission> submissions;
    std::vector<FsLensFlare*> flares;
    // The flare positions each Render read, in order.
    std::vector<FcVector> rendered_flares;

private:
    tsRecordingRenderList(const tsRecordingRenderList&) = delete;

    FsViewport m_viewport;
};
