#include "cameras/items/qcGeneratedCam.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/shots/qsShotState.h"
#include "graphics/camera/FsCameraFrame.h"

#include <cmath>

FC_DEFINE_CLASS(qcGeneratedCam, qiCameraItem, GetGameModule) {}

namespace {

void SetFirstFieldOfView(FcEnvelope& envelope, float value)
{
    if (envelope.keyframes.count != 0) {
        envelope.keyframes[0].value = value;
    }
}

} // namespace

qcGeneratedCam::qcGeneratedCam()
{
    type = FcString(kType);
    SetFirstFieldOfView(field_of_view, kDefaultFieldOfView);
}

void qcGeneratedCam::AttachTarget(qsGeneratedCameraState*, qiProxy*)
{
    SetFirstFieldOfView(field_of_view, kDefaultFieldOfView);
}

void qcGeneratedCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    if (context == nullptr || context->shot_state == nullptr) {
        return;
    }
    const qsShotState& shot = *context->shot_state;
    const qsGeneratedCameraState& motion = shot.motion;
    const FcTransform& world = *GetTransform();
    const FcMatrix3x3& r = world.rotation;

    const FcVector eye = world.translation + (motion.camera_position + motion.dolly_offset) * r;
    FcMatrix3x3 orientation;
    orientation.SetFromAngles(motion.yaw.value, motion.pitch.value, -motion.roll.value);
    if (IsCameraShakeOn()) {
        orientation.MultiplyInPlace(shot.output.shake_rotation);
    }
    orientation.MultiplyInPlace(r);

    float fov = motion.zoom.value;
    if (std::fabs(fov) < 1e-6f) {
        fov = GetFirstFieldOfView();
    } else {
        SetFirstFieldOfView(field_of_view, fov);
    }
    FsCameraFrame::LookAt(out, orientation.Row(1), eye, eye + orientation.Row(2), fov);
}
