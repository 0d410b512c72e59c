#include "cameras/items/qcFixedCam.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/shots/qsShotState.h"
#include "graphics/camera/FsCameraFrame.h"

FC_DEFINE_CLASS(qcFixedCam, qiCameraItem, GetGameModule) {}

namespace {

const char* const kBladeSpaceTypes[] = {
    "CAM_RightShoulder", "CAM_LeftShoulder", "CAM_Bumper",          "CAM_GestureCamLeft",
    "CAM_NoseUp",        "CAM_CloseUpFace",  "CAM_GestureCamRight", "CAM_AfterBurner",
};

} // namespace

FcMatrix3x3 ShotRollAndShake(const qsCameraContext* context, bool with_shake)
{
    FcMatrix3x3 l;
    if (context == nullptr || context->shot_state == nullptr) {
        return l;
    }
    l.SetFromAngles(0.0f, 0.0f, -context->shot_state->motion.roll.value);
    if (with_shake && IsCameraShakeOn()) {
        l.MultiplyInPlace(context->shot_state->output.shake_rotation);
    }
    return l;
}

void ConfigureShotSpace(qsGeneratedCameraState* state, bool blade_space)
{
    if (state == nullptr) {
        return;
    }
    state->block.shot_kind = qsGeneratedCameraBlock::kBladeShake;
    state->roll.mode = qsCameraChannel::kSnap;
    state->block.camera_space = blade_space ? qsGeneratedCameraBlock::kBladeSpace : qsGeneratedCameraBlock::kTrackSpace;
}

qcFixedCam::qcFixedCam()
{
    if (field_of_view.keyframes.count != 0) {
        field_of_view.keyframes[0].value = 1.2f;
    }
}

bool qcFixedCam::IsBladeSpaceType(const FcString& type_name)
{
    for (const char* name : kBladeSpaceTypes) {
        if (type_name == FcString(name)) {
            return true;
        }
    }
    return false;
}

void qcFixedCam::AttachTarget(qsGeneratedCameraState* state, qiProxy*)
{
    ConfigureShotSpace(state, IsBladeSpaceType(type));
}

void qcFixedCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    const FcTransform& world = *GetTransform();
    FcMatrix3x3 rotation = ShotRollAndShake(context, true);
    rotation.MultiplyInPlace(world.rotation);
    const float elapsed = context != nullptr ? context->elapsed : 0.0f;
    const float fov = context != nullptr ? field_of_view.Evaluate(elapsed) : GetFirstFieldOfView();
    const FcVector eye = world.translation;
    FsCameraFrame::LookAt(out, rotation.Row(1), eye, eye + rotation.Row(2), fov);
}
