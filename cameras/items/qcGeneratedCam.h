#pragma once

#include "cameras/items/qiCameraItem.h"

// The camera through which generated shots are shown. It computes nothing:
// the shot state's generated-camera motion leaves its pose (position, dolly
// offset, yaw, pitch, roll, field of view) in the axes of the node the item
// hangs on, and the item turns that pose into a view. The track's instance
// is named "CAM_GeneratedTrack", each blade's "CAM_GeneratedBlade".
class qcGeneratedCam : public qiCameraItem {
    FC_DECLARE_CLASS(qcGeneratedCam);

public:
    static constexpr const char* kType = "CAM_Generated";
    static constexpr const char* kTrackName = "CAM_GeneratedTrack";
    static constexpr float kDefaultFieldOfView = 1.2f;

    qcGeneratedCam();
    qcGeneratedCam(const qcGeneratedCam& other) = default;

    // Every shot starts from the default field of view.
    void AttachTarget(qsGeneratedCameraState* state, qiProxy* target) override;
    // Leaves out untouched without a context or a shot state in it.
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
};
