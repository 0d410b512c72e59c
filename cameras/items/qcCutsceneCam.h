#pragma once

#include "cameras/items/qiTrackCam.h"

class FcRealTimeAnimationNode;

// An animated camera path placed in the track, found by its type name: a
// shot plays the whole path over its duration (or at the path's own speed
// without one).
class qcCutsceneCam : public qiTrackCam {
    FC_DECLARE_CLASS(qcCutsceneCam);

public:
    qcCutsceneCam() = default;
    qcCutsceneCam(const qcCutsceneCam& other) = default;

    // Finds the path nodes and, with a path, enters the director's map.
    void PostLoad() override;
    using qiCameraItem::GetViewTransform;
    // Leaves out as it was without a context or a path.
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
    float GetLength() const override;

    // Not reflected: not owned.
    FcRealTimeAnimationNode* path_node = nullptr;
    FcRealTimeAnimationNode* parent_path_node = nullptr;
};
