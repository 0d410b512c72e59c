#pragma once

#include "cameras/items/qiCameraItem.h"

// A camera fixed to its node that also takes the running shot's roll and
// (with camera shake on) its shake. The blade's replay cameras are mostly of
// this class; a shot on one moves its generated motion into blade space
// when the camera's type is one of the names riding the blade, else into
// track space.
class qcFixedCam : public qiCameraItem {
    FC_DECLARE_CLASS(qcFixedCam);

public:
    qcFixedCam();
    qcFixedCam(const qcFixedCam& other) = default;

    // Without a context the camera stands as its node with the first key of
    // its field of view (elapsed 0).
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
    bool IsUsableFor(qiProxy*) const override { return true; }
    void AttachTarget(qsGeneratedCameraState* state, qiProxy* target) override;

    // Whether the type names a camera that rides the blade.
    static bool IsBladeSpaceType(const FcString& type_name);
};

// The local turn of a shot's roll channel, then (shake on, with_shake) its
// shake rotation; the identity without a shot state.
FcMatrix3x3 ShotRollAndShake(const qsCameraContext* context, bool with_shake);
// A shot on a fixed or dolly camera: blade shake, a roll that snaps to its
// up direction, and blade or track space.
void ConfigureShotSpace(qsGeneratedCameraState* state, bool blade_space);
