// The in-game cameras of one blade drawn headless at the same instant: the
// blade's own hull and a second blade ahead, seen from the head, cockpit,
// bumper and chase cameras, each against a kept picture (within one step
// per channel; QV_UPDATE_GOLDEN=1 writes the pictures instead).
#include "cameras/CameraLinks.h"
#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcCockpitCam.h"
#include "cameras/items/qcHeadCam.h"
#include "cameras/items/qsCameraContext.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "platform/graphics/PngImage.h"
#include "scene/nodes/FcVelocityNode.h"
#include "tests/cameras/CameraTestSupport.h"
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/BinaryTestObjects.h"
#include "tests/support/PlacedModelsPicture.h"
#include "tests/support/ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr u32 kSky = 0xFF405878u;

class CameraPixels : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        device = OpenDevice("headless");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->BeginFrame());
        std::ifstream in(GeneratedContentFolder() + "/blades/blue/blue_hull.fab", std::ios::binary);
        const tbBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        FsObjectLoadReport report;
        hull.reset(ReadObjectFile(bytes.data(), static_cast<u32>(bytes.size()), FiObject::GetStaticClass(), report));
        ASSERT_NE(hull, nullptr) << report.message.GetChars();
    }

    void Compare(const platform::PngImage& drawn, const std::string& name)
    {
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/cameras/reference/" + name;
        EXPECT_EQ(CompareWithReference(drawn, path), "");
    }

    fcGraphicsDeviceXbox* device = nullptr;
    struct Destroyer {
        void operator()(FiObject* object) const
        {
            if (object != nullptr) {
                object->Destroy();
            }
        }
    };
    std::unique_ptr<FiObject, Destroyer> hull;
};

// A camera of class T on a node of the blade at place.
template <typename T>
T* Mount(FiSceneNode* blade, const FcVector& place)
{
    FcSceneNode* node = FcSceneNode::Create();
    node->transform.translation = place;
    FiSceneNode::AddChild(blade, node);
    T* camera = T::Create();
    FiSceneNode::AddItem(node, camera);
    camera->PostLoad();
    return camera;
}

} // namespace

TEST_F(CameraPixels, EachInGameCameraOfOneBladeMatchesItsPicture)
{
    // No random shake: the pictures hold still.
    const bool shake = IsCameraShakeOn();
    SetCameraShakeOn(false);
    const u32 frameMs = FcFrameClock::Global().game_frame_ms;
    FcFrameClock::Global().game_frame_ms = 0;

    // The blade at the origin heading a little left, running at 60, and a
    // second blade 12 ahead and to the right.
    FcSceneNode* root = FcSceneNode::Create();
    FcVelocityNode* blade = FcVelocityNode::Create();
    blade->transform.rotation.SetRotationY(-0.15f);
    blade->SetVelocity(FcVector{0.0f, 0.0f, 60.0f} * blade->transform.rotation);
    FiSceneNode::AddChild(root, blade);
    qcHeadCam* head = Mount<qcHeadCam>(blade, {0.0f, 1.6f, 0.4f});
    qcCockpitCam* cockpit = Mount<qcCockpitCam>(blade, {0.0f, 1.1f, 1.2f});
    qcBumperCam* bumper = Mount<qcBumperCam>(blade, {0.0f, 0.5f, 4.0f});
    qcChaseCam* chase = Mount<qcChaseCam>(blade, {0.0f, 1.5f, 0.0f});
    FsSceneUpdateContext update;
    root->Update(update);
    chase->offset = {0.0f, 0.0f, -9.0f};

    FcTransform blades[2];
    blades[0] = blade->GetWorldTransform();
    blades[1].translation = {2.0f, 0.0f, 12.0f};
    const struct Case {
        qiCameraItem* camera;
        const char* picture;
    } cases[] = {
        {head, "camera_head.png"},
        {cockpit, "camera_cockpit.png"},
        {bumper, "camera_bumper.png"},
        {chase, "camera_chase.png"},
    };
    qsCameraContext context;
    for (const Case& c : cases) {
        FsCameraFrame frame;
        c.camera->GetViewTransform(frame, &context);
        platform::PngImage picture;
        std::string error;
        EXPECT_TRUE(DrawPlacedModels(*device, {{hull.get(), blades[0]}, {hull.get(), blades[1]}}, frame, kSky, picture,
                                     error))
            << error;
        Compare(picture, c.picture);
    }
    root->Destroy();
    FcFrameClock::Global().game_frame_ms = frameMs;
    SetCameraShakeOn(shake);
}
