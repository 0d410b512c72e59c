#pragma once

#include "cameras/items/qiTrackCam.h"

// A camera that waits on the track ahead of its blade and zooms on it as it
// passes; once the blade is 350 past, it jumps to the first AI segment
// centre beyond that distance further on. It keeps its place and field of
// view from frame to frame, also between shots. Needs no content: every
// blade carries one.
class qcTrackingCam : public qiTrackCam {
    FC_DECLARE_CLASS(qcTrackingCam);

public:
    static constexpr const char* kType = "CAM_Tracking";
    static constexpr float kReach = 350.0f;

    qcTrackingCam();
    qcTrackingCam(const qcTrackingCam& other) = default;

    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;

    // Not reflected.
    float fov = 2.0f;
    FcVector position;
};
