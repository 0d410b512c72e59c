#include "cameras/items/qcTopDownCam.h"

#include "graphics/camera/FsCameraFrame.h"
#include "sim/controls/qcYoke.h"

FC_DEFINE_CLASS(qcTopDownCam, qiCameraItem, GetGameModule)
{
    FC_FIELD(distance);
}

qcTopDownCam::qcTopDownCam()
{
    type = FcString(kType);
    if (field_of_view.keyframes.count != 0) {
        field_of_view.keyframes[0].value = 1.2f;
    }
}

void qcTopDownCam::HandleInput(const qcYoke* controls)
{
    if (controls == nullptr) {
        return;
    }
    if (controls->dpad_up.pressed == 1) {
        distance -= 5.0f;
    }
    if (controls->dpad_down.pressed == 1) {
        distance += 5.0f;
    }
    if (qcYoke::IsPositivePressEdge(controls->dpad_left) ||
        (controls->steer.changed != 0 && controls->steer.pressed == FsInputControlState::kPressedNegative)) {
        blade_up = blade_up != 0 ? 0 : 1;
    }
    distance = distance < kMinDistance ? kMinDistance : (distance > kMaxDistance ? kMaxDistance : distance);
}

void qcTopDownCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext*)
{
    const FcTransform& world = *GetTransform();
    const FcVector p = world.translation;
    const FcVector up = blade_up != 0 ? world.rotation.Row(2) : FcVector{0.0f, 0.0f, 1.0f};
    FsCameraFrame::LookAt(out, up, p + FcVector{0.0f, distance, 0.0f}, p, GetFirstFieldOfView());
}
