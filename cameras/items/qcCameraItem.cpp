/*
 * Builds a view directly from the item's transform, with rotation row 1 as up and row 2 as the
 * viewing direction.
 */
#include "cameras/items/qcCameraItem.h"

#include "graphics/camera/FsCameraFrame.h"

FC_DEFINE_CLASS(qcCameraItem, qiCameraItem, GetGameModule) {}

qcCameraItem::qcCameraItem()
{
    // An envelope without keys is left as it is.
    if (field_of_view.keyframes.count != 0) {
        field_of_view.keyframes[0].value = 1.2f;
    }
}

void qcCameraItem::GetViewTransform(FsCameraFrame& out, const qsCameraContext*)
{
    const FcTransform& world = *GetTransform();
    const FcVector eye = world.translation;
    FsCameraFrame::LookAt(out, world.rotation.Row(1), eye, eye + world.rotation.Row(2), GetFirstFieldOfView());
}
