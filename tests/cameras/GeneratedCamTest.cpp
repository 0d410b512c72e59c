// The generated camera item: the view it makes of a shot state's pose.
#include "cameras/CameraLinks.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/shots/qsShotState.h"
#include "graphics/camera/FsCameraFrame.h"
#include "tests/cameras/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(GeneratedCam, ZeroPoseLooksAlongItsNodeAtTheDefaultFieldOfView)
{
    FcMatrix3x3 axes;
    axes.SetFromAngles(0.8f, 0.0f, 0.0f);
    BladeRig<qcGeneratedCam> rig({4.0f, 5.0f, 6.0f}, axes);
    EXPECT_EQ(rig.item->GetName(), FcString("CAM_Generated"));
    qsShotState state;
    qsCameraContext context;
    context.shot_state = &state;
    FsCameraFrame frame;
    rig.item->GetViewTransform(frame, &context);
    ExpectNear(frame.position, {4.0f, 5.0f, 6.0f}, 1e-5f, "eye");
    ExpectNear(frame.forward, axes.Row(2), 1e-5f, "forward");
    EXPECT_FLOAT_EQ(frame.field_of_view, 1.2f);

    // A running shot's field of view becomes the camera's own, until a new
    // shot starts on it.
    state.motion.zoom.value = 0.7f;
    rig.item->GetViewTransform(frame, &context);
    EXPECT_FLOAT_EQ(frame.field_of_view, 0.7f);
    state.motion.zoom.value = 0.0f;
    rig.item->GetViewTransform(frame, &context);
    EXPECT_FLOAT_EQ(frame.field_of_view, 0.7f);
    rig.item->AttachTarget(&state.motion, nullptr);
    EXPECT_FLOAT_EQ(rig.item->GetFirstFieldOfView(), 1.2f);
}

TEST(GeneratedCam, ThePoseIsTakenInTheNodesAxes)
{
    for (float heading : {0.0f, 1.0f, -2.5f}) {
        FcMatrix3x3 axes;
        axes.SetFromAngles(heading, 0.0f, 0.0f);
        BladeRig<qcGeneratedCam> rig({10.0f, 0.0f, 0.0f}, axes);
        qsShotState state;
        state.motion.camera_position = {0.0f, 2.0f, -10.0f};
        qsCameraContext context;
        context.shot_state = &state;
        FsCameraFrame frame;
        rig.item->GetViewTransform(frame, &context);
        ExpectNear(frame.position, FcVector{10.0f, 2.0f, 0.0f} - axes.Row(2) * 10.0f, 1e-4f, "eye");
    }
}

TEST(GeneratedCam, ShakeFollowsTheSettingButRollAlwaysApplies)
{
    const bool shake = IsCameraShakeOn();
    BladeRig<qcGeneratedCam> rig;
    qsShotState state;
    state.motion.roll.value = 0.3f;
    state.output.shake_rotation.SetFromAngles(0.2f, 0.0f, 0.0f);
    qsCameraContext context;
    context.shot_state = &state;
    FsCameraFrame frame;
    SetCameraShakeOn(false);
    rig.item->GetViewTransform(frame, &context);
    ExpectNear(frame.forward, {0.0f, 0.0f, 1.0f}, 1e-5f, "forward without shake");
    // A positive roll tilts up toward the camera's right.
    ExpectNear(frame.up, {std::sin(0.3f), std::cos(0.3f), 0.0f}, 1e-5f, "rolled up");
    SetCameraShakeOn(true);
    rig.item->GetViewTransform(frame, &context);
    EXPECT_GT(std::fabs(frame.forward.x), 0.1f);
    SetCameraShakeOn(shake);

    // Without a context or a shot state the frame is left as it was.
    FsCameraFrame untouched;
    untouched.position = {1.0f, 2.0f, 3.0f};
    qsCameraContext empty;
    rig.item->GetViewTransform(untouched, &empty);
    rig.item->GetViewTransform(untouched, static_cast<const qsCameraContext*>(nullptr));
    EXPECT_EQ(untouched.position, (FcVector{1.0f, 2.0f, 3.0f}));
}
