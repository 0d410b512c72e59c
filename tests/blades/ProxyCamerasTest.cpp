// The cameras a blade proxy carries in its own scene and how a shot finds
// them.
#include "blades/qcBladeProxy.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qcHeadCam.h"
#include "cameras/items/qiCameraItem.h"
#include "scene/nodes/FcSceneNode.h"

#include <gtest/gtest.h>

namespace {

template <typename T>
T* Camera(FiSceneNode* node, const char* name)
{
    T* camera = T::Create();
    if (camera != nullptr && name != nullptr) {
        camera->SetName(name);
    }
    FiSceneNode::AddItem(node, camera);
    return camera;
}

TEST(ProxyCameras, TheBladesOwnCamerasAreFoundByNameThenByClass)
{
    qcBladeProxy* blade = qcBladeProxy::Create();
    ASSERT_NE(blade, nullptr);
    FcSceneNode* avatar = FcSceneNode::Create();
    FcSceneNode* body = FcSceneNode::Create();
    FcSceneNode* nose = FcSceneNode::Create();
    FiSceneNode::AddChild(avatar, body);
    FiSceneNode::AddChild(body, nose);
    blade->p_avatar = avatar;
    qcHeadCam* head = Camera<qcHeadCam>(avatar, "CAM_Head");
    qcChaseCam* chase = Camera<qcChaseCam>(body, nullptr);
    qcFixedCam* flyOver = Camera<qcFixedCam>(nose, "CAM_FlyOver");
    qcFixedCam* noseUp = Camera<qcFixedCam>(nose, "CAM_NoseUp");
    // Before they are collected the blade has none of its own (and no
    // director answers in this test).
    EXPECT_EQ(blade->FindCamera("CAM_Head", nullptr, blade), nullptr);

    blade->CollectCameras();
    ASSERT_EQ(blade->own_cameras.count, 4u);
    struct sCase {
        const char* name;
        FiClass* cls;
        qiCameraItem* expected;
    };
    const sCase cases[] = {
        {"CAM_Head", qcHeadCam::GetStaticClass(), head},
        {"CAM_Head", nullptr, head},
        {chase->GetName().GetChars(), qcChaseCam::GetStaticClass(), chase},
        {"CAM_NoseUp", nullptr, noseUp},
        {"CAM_FlyOver", qcFixedCam::GetStaticClass(), flyOver},
        // A camera of that name but another class is no answer.
        {"CAM_FlyOver", qcChaseCam::GetStaticClass(), nullptr},
        // No name: the first of the class in scene order (a node's newest
        // item is its first).
        {"", qcFixedCam::GetStaticClass(), noseUp},
        {"", qiCameraItem::GetStaticClass(), head},
        {"", nullptr, nullptr},
        {"CAM_Nowhere", nullptr, nullptr},
    };
    for (const sCase& c : cases) {
        EXPECT_EQ(blade->FindCamera(c.name, c.cls, blade), c.expected) << c.name;
    }
    // Collecting again starts over.
    blade->CollectCameras();
    EXPECT_EQ(blade->own_cameras.count, 4u);
    blade->Destroy();
}

}  // namespace
