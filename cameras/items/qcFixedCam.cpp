#include "cameras/items/qcFixedCam.h"

#include "graphics/camera/FsCameraFrame.h"

FC_DEFINE_CLASS(qcFixedCam, qiCameraItem, GetGameModule) {}

qcFixedCam::qcFixedCam() = default;

void qcFixedCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext*)
{
    const FcTransform& world = *GetTransform();
    const FcVector eye = world.translation;
    FsCameraFrame::LookAt(out, world.rotation.Row(1), eye, eye + world.rotation.Row(2), GetFirstFieldOfView());
}
