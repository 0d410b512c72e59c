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

TEST(ProxyCameras, TheBladesOwnCamerasAreCollectedByNameAndFound)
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
    // A second camera of a name already taken deeper in the tree is not kept.
    Camera<qcHeadCam>(nose, "CAM_Head");
    qcChaseCam* chase = Camera<qcChaseCam>(body, nullptr);
    qcFixedCam* flyOver = Camera<qcFixedCam>(nose, "CAM_FlyOver");
    qcFixedCam* noseUp = Camera<qcFixedCam>(nose, "CAM_NoseUp");
    // A node beside the avatar is the track's, not the blade's.
    FcSceneNode* beside = FcSceneNode::Create();
    Camera<qcFixedCam>(beside, "CAM_Beside");
    FiSceneNode::AddChild(avatar, beside);
    FiSceneNode::RemoveChild(avatar, beside);
    avatar->p_next_sibling = beside;
    EXPECT_EQ(blade->cameras.GetCount(), 0u);

    blade->CollectCameras();
    avatar->p_next_sibling = nullptr;
    EXPECT_EQ(blade->cameras.GetCount(), 4u);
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
    };
    for (const sCase& c : cases) {
        EXPECT_EQ(blade->FindCamera(c.name, c.cls, blade), c.expected) << c.name;
    }
    EXPECT_EQ(blade->cameras.Find("CAM_Beside"), nullptr);
    // Collecting again starts over.
    blade->CollectCameras();
    EXPECT_EQ(blade->cameras.GetCount(), 4u);
    beside->Destroy();
    blade->Destroy();
}

}  // namespace
