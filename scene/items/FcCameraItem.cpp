/*
 * Turns the node's world transform into a look-at frame, with the eye and both directions taken
 * from the same transform.
 */
#include "scene/items/FcCameraItem.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcCameraItem, FiCameraItem, GetSceneGraphModule) {}

void FcCameraItem::GetViewTransform(FsCameraFrame& out, const void* context)
{
    const FcTransform& world = *GetTransform();
    const FcVector eye = world.translation;
    // An eye at (1, 2, 3) with row 2 equal to (0, 0, 1) gives the target (1, 2, 4).
    const FcVector target = eye + world.rotation.Row(2);
    FsCameraFrame::LookAt(out, world.rotation.Row(1), eye, target, GetFirstFieldOfView());
}
