#pragma once

#include "cameras/items/qiCameraItem.h"

// A camera fixed to its node: it looks along the node's forward row from
// the node's place, with the first key of its field of view. (Least form:
// the blade previews' camera; shot roll and shake come with the scene
// cameras.)
class qcFixedCam : public qiCameraItem {
    FC_DECLARE_CLASS(qcFixedCam);

public:
    qcFixedCam();
    qcFixedCam(const qcFixedCam& other) = default;

    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
};
