#include "tools/mkcontent/blades/BladeCameraContent.h"

#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qcHeadCam.h"
#include "core/maths/FcMatrix3x3.h"
#include "tools/mkcontent/common/SceneBuilder.h"

namespace {

// The replay cameras around the hull: where each stands in the blade's
// frame and which way it looks (heading about the blade's up), or whether it
// looks at the hull. They stay within a few units of the hull's sides and
// over the floor: a blade on the grid stands a fifth of the road's width off
// its middle, and a camera further out than that road's half stands behind
// the wall and shows only its back.
struct sReplayCamera {
    const char* type;
    FcVector place;
    float heading;
    bool atHull;
};
const sReplayCamera kReplayCameras[] = {
    {"CAM_FlyOver", {0.0f, 6.0f, -6.0f}, 0.0f, true},
    {"CAM_FlyUnder", {0.0f, 0.2f, -7.0f}, 0.0f, true},
    {"CAM_FlySide", {-3.5f, 1.8f, 0.5f}, 1.5707964f, true},
    {"CAM_NoseCross", {-2.5f, 0.8f, 7.0f}, 2.3561945f, true},
    {"CAM_NoseUp", {0.0f, 0.3f, 6.0f}, 3.1415927f, false},
    {"CAM_BackCross", {2.5f, 0.8f, -7.0f}, -0.7853982f, true},
    {"CAM_BackUp", {0.0f, 0.3f, -6.0f}, 0.0f, false},
    {"CAM_LeftShoulder", {-0.6f, 1.9f, -0.4f}, 0.0f, false},
    {"CAM_RightShoulder", {0.6f, 1.9f, -0.4f}, 0.0f, false},
    {"CAM_CloseUpFace", {0.0f, 1.6f, 1.6f}, 3.1415927f, false},
};

// The middle of the hull the cameras around it look at.
const FcVector kHullMiddle{0.0f, 0.6f, 0.0f};

// The rotation whose forward row points from eye to target, level across.
FcMatrix3x3 LookingAt(const FcVector& eye, const FcVector& target)
{
    FcVector f = target - eye;
    f = f * (1.0f / f.Length());
    FcVector right{f.z, 0.0f, -f.x};
    right = right * (1.0f / right.Length());
    const FcVector up{f.y * right.z - f.z * right.y, f.z * right.x - f.x * right.z, f.x * right.y - f.y * right.x};
    return FcMatrix3x3{right.x, right.y, right.z, up.x, up.y, up.z, f.x, f.y, f.z};
}

template <typename T>
T* CameraAt(SceneBuilder& b, FiSceneNode* root, const FcVector& place, float heading, const char* type,
           const FcMatrix3x3* rotation = nullptr)
{
    FcSceneNode* node = b.Node(root, place, heading);
    if (node != nullptr && rotation != nullptr) {
        node->transform.rotation = *rotation;
    }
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
        const FcMatrix3x3 looking = LookingAt(camera.place, kHullMiddle);
        CameraAt<qcFixedCam>(b, root, camera.place, camera.heading, camera.type, camera.atHull ? &looking : nullptr);
    }
}
