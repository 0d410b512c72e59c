#include "tools/mkcontent/blades/BladeCameraContent.h"

#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qcHeadCam.h"
#include "tools/mkcontent/common/SceneBuilder.h"

namespace {

// The replay cameras around the hull: where each stands in the blade's
// frame and which way it looks (heading about the blade's up).
struct sReplayCamera {
    const char* type;
    FcVector place;
    float heading;
};
const sReplayCamera kReplayCameras[] = {
    {"CAM_FlyOver", {0.0f, 8.0f, -6.0f}, 0.0f},
    {"CAM_FlyUnder", {0.0f, -2.0f, -8.0f}, 0.0f},
    {"CAM_FlySide", {-9.0f, 1.5f, 0.0f}, 1.5707964f},
    {"CAM_NoseCross", {-3.0f, 0.8f, 7.0f}, 2.3561945f},
    {"CAM_NoseUp", {0.0f, 0.3f, 6.0f}, 3.1415927f},
    {"CAM_BackCross", {3.0f, 0.8f, -7.0f}, -0.7853982f},
    {"CAM_BackUp", {0.0f, 0.3f, -6.0f}, 0.0f},
    {"CAM_LeftShoulder", {-0.6f, 1.9f, -0.4f}, 0.0f},
    {"CAM_RightShoulder", {0.6f, 1.9f, -0.4f}, 0.0f},
    {"CAM_CloseUpFace", {0.0f, 1.6f, 1.6f}, 3.1415927f},
};

template <typename T>
T* CameraAt(SceneBuilder& b, FiSceneNode* root, const FcVector& place, float heading, const char* type)
{
    FcSceneNode* node = b.Node(root, place, heading);
    T* camera = b.Item<T>(node);
    if (camera != nullptr && type != nullptr) {
        camera->SetName(FcString(type));
    }
    // Cameras with fixed tuning set it when they load: written with it, the
    // file loads and saves again unchanged.
    if (camera != nullptr) {
        camera->PostLoad();
    }
    return camera;
}

} // namespace

void AddBladeCameras(SceneBuilder& b, FiSceneNode* root, float lift)
{
    const FcVector up{0.0f, lift, 0.0f};
    CameraAt<qcHeadCam>(b, root, FcVector{0.0f, 1.6f, 0.4f} + up, 0.0f, "CAM_Head");
    CameraAt<qcHeadCam>(b, root, FcVector{0.0f, 1.1f, 1.2f} + up, 0.0f, "CAM_Head");
    // The chase camera keeps its own offset (2.5 back, more with speed)
    // behind the node it rides: the node stands behind the engine, so that
    // the whole hull is in view ahead of it, seen from above the flame.
    CameraAt<qcChaseCam>(b, root, FcVector{0.0f, 2.2f, -6.5f} + up, 0.0f, nullptr);
    CameraAt<qcBumperCam>(b, root, FcVector{0.0f, 0.5f, 4.0f}, 0.0f, nullptr);
    for (const sReplayCamera& camera : kReplayCameras) {
        CameraAt<qcFixedCam>(b, root, camera.place, camera.heading, camera.type);
    }
}
