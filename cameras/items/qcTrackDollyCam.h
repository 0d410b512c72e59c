#pragma once

#include "cameras/items/qiTrackCam.h"

class FcRealTimeAnimationNode;

// A camera on an animated path beside the track that keeps pace with the
// blade: the blade's place between the lap distances of the path's ends
// sets the time on the path, and the view zooms so that the blade keeps
// about one size. Usable while the blade is between lead_in before the path
// and lead_out after it.
class qcTrackDollyCam : public qiTrackCam {
    FC_DECLARE_CLASS(qcTrackDollyCam);

public:
    qcTrackDollyCam() = default;
    qcTrackDollyCam(const qcTrackDollyCam& other) = default;

    // Turns lead_in and lead_out into lap distances and enters the camera in
    // the director's map (with a path and a common track).
    void PostLoad() override;
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
    bool IsUsableFor(qiProxy* target) const override;

    // The time on a path of duration from the blade's lap distance d.
    float PathTimeAt(float d, float duration) const;

    float lead_in = 500.0f;
    float lead_out = 500.0f;

    // Not reflected.
    FcRealTimeAnimationNode* path_node = nullptr;
    float path_start = 0.0f;
    float path_end = 0.0f;
    float path_span = 0.0f;
};
