// The bumper, cockpit and head cameras: their field of view, the glance
// about each one's pivot, the up vector of a blade upside down, and the sway
// and shake of their update.
#include "blades/qcBladeProxy.h"
#include "cameras/CameraLinks.h"
#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcCockpitCam.h"
#include "cameras/items/qcHeadCam.h"
#include "cameras/items/qsCameraContext.h"
#include "graphics/camera/FsCameraFrame.h"
#include "tests/cameras/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kFullSpeed = 1200.0f / 2.25f;

template <typename T>
FsCameraFrame ViewAt(const FcVector& velocity, float acceleration_z, u32 view_shape)
{
    BladeRig<T> rig;
    rig.blade->SetVelocity(velocity);
    rig.item->acceleration = {0.0f, 0.0f, acceleration_z};
    qsCameraContext context;
    context.view_shape = view_shape;
    FsCameraFrame frame;
    rig.item->GetViewTransform(frame, &context);
    return frame;
}

} // namespace

TEST(BladeMountedCam, NewCamerasCarryTheirTypeAndTheDefaultTuning)
{
    qcBumperCam* bumper = qcBumperCam::Create();
    qcCockpitCam* cockpit = qcCockpitCam::Create();
    qcHeadCam* head = qcHeadCam::Create();
    EXPECT_EQ(bumper->type, FcString("CAM_Bumper"));
    EXPECT_EQ(cockpit->type, FcString("CAM_Cockpit"));
    EXPECT_EQ(head->type, FcString("CAM_Unknown"));
    EXPECT_EQ(head->GetFirstFieldOfView(), 1.2f);
    // A file's values never take effect.
    head->max_shake_roll = 9.0f;
    head->max_acceleration_z = 1.0f;
    head->PostLoad();
    EXPECT_EQ(head->max_shake_roll, 0.4f);
    EXPECT_EQ(head->max_acceleration_z, 15.0f);
    EXPECT_TRUE(head->IsA(qiCameraItem::GetStaticClass()));
    EXPECT_FALSE(head->IsA(qcCockpitCam::GetStaticClass()));
    bumper->Destroy();
    cockpit->Destroy();
    head->Destroy();
}

TEST(BladeMountedCam, FieldOfViewGrowsWithSpeedAndForwardAcceleration)
{
    // The speed term is 0.4 x s (s held to 0.2 bumper and cockpit, 0.3 head on a
    // half screen), the acceleration term 0.1 x t.
    const struct Case {
        const char* what;
        FsCameraFrame (*view)(const FcVector&, float, u32);
        FcVector velocity;
        float acceleration_z;
        u32 shape;
        float fov;
    } cases[] = {
        {"at rest", &ViewAt<qcBumperCam>, {}, 0.0f, 0, 1.3f},
        {"full speed", &ViewAt<qcBumperCam>, {0.0f, 0.0f, kFullSpeed}, 0.0f, 0, 1.7f},
        {"twice full speed", &ViewAt<qcHeadCam>, {0.0f, 0.0f, 2.0f * kFullSpeed}, 0.0f, 0, 1.7f},
        {"full speed and acceleration", &ViewAt<qcCockpitCam>, {0.0f, 0.0f, kFullSpeed}, 150.0f, 0, 1.8f},
        {"full braking", &ViewAt<qcCockpitCam>, {}, -150.0f, 0, 1.2f},
        {"half screen bumper", &ViewAt<qcBumperCam>, {0.0f, 0.0f, kFullSpeed}, 0.0f, 1, 1.3f + 0.4f * 0.2f},
        {"half screen cockpit", &ViewAt<qcCockpitCam>, {0.0f, 0.0f, kFullSpeed}, 0.0f, 1, 1.3f + 0.4f * 0.2f},
        {"half screen head", &ViewAt<qcHeadCam>, {0.0f, 0.0f, kFullSpeed}, 0.0f, 1, 1.3f + 0.4f * 0.3f},
        {"half screen acceleration", &ViewAt<qcHeadCam>, {}, 150.0f, 1, 1.3f + 0.1f * 0.3f},
        {"quarter screen head", &ViewAt<qcHeadCam>, {0.0f, 0.0f, kFullSpeed}, 0.0f, 2, 1.7f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.view(c.velocity, c.acceleration_z, c.shape).field_of_view, c.fov, 1e-5f) << c.what;
    }
}

TEST(BladeMountedCam, GlanceTurnsEachViewAboutItsOwnPivot)
{
    qcBladeProxy* blade = qcBladeProxy::Create();
    ASSERT_NE(blade, nullptr);
    qsCameraContext context;
    context.target_blade = blade;
    const float pi = std::numbers::pi_v<float>;
    const struct Case {
        const char* what;
        qiBladeMountedCam* (*make)();
        float glance;
        FcVector eye;
        float turn;
    } cases[] = {
        // The bumper turns about a point below the eye: the eye stays.
        {"bumper back", [] { return static_cast<qiBladeMountedCam*>(qcBumperCam::Create()); }, 1.0f, {}, pi},
        // The head turns about a point 1 ahead: the eye moves 2 forward.
        {"head back", [] { return static_cast<qiBladeMountedCam*>(qcHeadCam::Create()); }, 1.0f, {0.0f, 0.0f, 2.0f}, pi},
        // The cockpit stops at a quarter turn (looking sideways it also
        // rolls, which moves the eye about the pivot below it: not checked).
        {"cockpit full", [] { return static_cast<qiBladeMountedCam*>(qcCockpitCam::Create()); }, 1.0f, {}, pi * 0.5f},
        {"cockpit left", [] { return static_cast<qiBladeMountedCam*>(qcCockpitCam::Create()); }, -1.0f, {}, pi * 0.5f},
        {"cockpit slight", [] { return static_cast<qiBladeMountedCam*>(qcCockpitCam::Create()); }, 0.25f, {}, pi * 0.25f},
    };
    for (const Case& c : cases) {
        FcSceneNode* root = FcSceneNode::Create();
        qiBladeMountedCam* camera = c.make();
        FiSceneNode::AddItem(root, camera);
        FsSceneUpdateContext update;
        root->Update(update);
        blade->glance = 0.0f;
        FsCameraFrame ahead;
        camera->GetViewTransform(ahead, &context);
        blade->glance = c.glance;
        FsCameraFrame glanced;
        camera->GetViewTransform(glanced, &context);
        if (std::fabs(c.glance) == 1.0f && c.turn > 3.0f) {
            ExpectNear(glanced.position, c.eye, 1e-4f, c.what);
            ExpectNear(glanced.up, ahead.up, 1e-4f, c.what);
        }
        // The turn about the vertical: the heading of the forward axis.
        const float heading = std::fabs(std::atan2(glanced.forward.x, glanced.forward.z));
        EXPECT_NEAR(heading, c.turn, 2e-3f) << c.what;
        EXPECT_NEAR(ahead.forward.z, 1.0f, 1e-5f) << c.what;
        root->Destroy();
    }
    blade->Destroy();
}

TEST(BladeMountedCam, UpsideDownBladeKeepsItsUpVector)
{
    FcMatrix3x3 upsideDown;
    upsideDown.SetRotationZ(std::numbers::pi_v<float>);  // up (0, -1, 0)
    BladeRig<qcHeadCam> rig({}, upsideDown);
    FsCameraFrame frame;
    rig.item->GetViewTransform(frame, static_cast<const qsCameraContext*>(nullptr));
    ExpectNear(frame.up, {0.0f, -1.0f, 0.0f}, 1e-5f, "up");
    ExpectNear(frame.forward, {0.0f, 0.0f, 1.0f}, 1e-5f, "forward");
}

TEST(BladeMountedCam, AccelerationFollowsAtALimitedRateAndSwaysTheEye)
{
    BladeRig<qcBumperCam> rig;
    rig.item->PostLoad();
    const bool shake = IsCameraShakeOn();
    SetCameraShakeOn(false);
    // From rest to 100 forward in 0.1 s: 1000 per second squared wanted,
    // at most 100 x dt = 10 of it taken in this update.
    rig.blade->SetVelocity({0.0f, 0.0f, 100.0f});
    rig.Update(0.1f);
    EXPECT_NEAR(rig.item->acceleration.z, 10.0f, 1e-4f);
    EXPECT_EQ(rig.item->eye_offset.z, 0.0f);  // 10 x 0.1 is at the minimum
    // The blade stops dead: the stored value comes back smoothly.
    for (int i = 0; i < 30; ++i) {
        rig.blade->SetVelocity({0.0f, 0.0f, 100.0f + 100.0f * static_cast<float>(i + 1)});
        rig.Update(0.1f);
    }
    const float held = rig.item->acceleration.z;
    EXPECT_GT(held, 200.0f);
    EXPECT_NEAR(rig.item->eye_offset.z, -0.2f, 1e-5f);  // full forward sway
    rig.blade->SetVelocity({0.0f, 0.0f, 3100.0f});
    rig.Update(0.1f);
    EXPECT_NEAR(rig.item->acceleration.z, held - 10.0f, 1e-3f);
    SetCameraShakeOn(shake);
}

TEST(BladeMountedCam, ShakeNeedsTimeAndTheSettingButBrakingPitchStays)
{
    const bool shake = IsCameraShakeOn();
    qcBladeProxy* blade = qcBladeProxy::Create();
    ASSERT_NE(blade, nullptr);
    blade->display_state.rpm = 1.0f;
    BladeRig<qcCockpitCam> rig;
    rig.item->PostLoad();
    rig.item->AttachTarget(nullptr, blade);
    EXPECT_EQ(rig.item->target, blade);
    const struct Case {
        const char* what;
        bool shake_on;
        float dt;
        bool random;
    } cases[] = {
        {"running", true, 0.1f, true},
        {"no time", true, 0.0f, false},
        {"shake off", false, 0.1f, false},
    };
    for (const Case& c : cases) {
        SetCameraShakeOn(c.shake_on);
        // Full braking held in the filter.
        rig.item->acceleration = {0.0f, 0.0f, -150.0f};
        rig.item->previous_velocity = {0.0f, 0.0f, 15.0f};
        rig.blade->SetVelocity({});
        RestartRandom(3);
        rig.Update(c.dt);
        FcMatrix3x3 braking;
        braking.SetFromAngles(0.0f, 7.0f * 0.2f * 0.017453292f, 0.0f);
        const bool exact = std::fabs(rig.item->sway_rotation.m12 - braking.m12) < 1e-6f &&
                           std::fabs(rig.item->sway_rotation.m01 - braking.m01) < 1e-6f;
        EXPECT_EQ(exact, !c.random) << c.what;
        EXPECT_NEAR(std::asin(rig.item->sway_rotation.m12), 7.0f * 0.2f * 0.017453292f, 0.02f) << c.what;
    }
    rig.item->AttachTarget(nullptr, nullptr);
    EXPECT_EQ(rig.item->target, nullptr);
    blade->Destroy();
    SetCameraShakeOn(shake);
}
