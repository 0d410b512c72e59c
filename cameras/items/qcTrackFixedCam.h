#pragma once

#include "cameras/items/qiTrackCam.h"

// A camera standing beside the track, usable while the blade is between
// lead_in before it and lead_out after it. Its field of view plays once from
// load (the zoom) and then holds its last value.
class qcTrackFixedCam : public qiTrackCam {
    FC_DECLARE_CLASS(qcTrackFixedCam);

public:
    qcTrackFixedCam() = default;
    qcTrackFixedCam(const qcTrackFixedCam& other) = default;

    // Reset, then lead_in and lead_out around the camera's own lap distance
    // and the director's map entry (with a common track).
    void PostLoad() override;
    void Update(FsSceneUpdateContext* context, float dt) override;
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
    bool IsUsableFor(qiProxy* target) const override;
    // The zoom starts again.
    virtual void Reset() { zoom_time = 0.0f; }

    float lead_in = 500.0f;
    float lead_out = 500.0f;

    // Not reflected.
    float zoom_time = 0.0f;
};
