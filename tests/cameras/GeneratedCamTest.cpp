// The generated camera item: the view it makes of a shot state's pose.
#include "cameras/CameraLinks.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/shots/qsShotState.h"
#include "graphics/camera/FsCameraFrame.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/cameras/CameraTestSupport.h"
#include "tests/sim/TrackTestSupport.h"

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

// A shot that puts the eye inside a wall or under the floor has it brought
// back into the road (8 % of its width off the wall, 10 % of its height
// over the floor), looking at the shot's look point from there; above the
// walls' top, or within the road, the eye stays and looks where the shot
// turned it. The straight test track's road is x 0..2 and y 0..1 (the AI
// sections' height); its walls are made to rise to y 4 here.
TEST(GeneratedCam, TheEyeIsKeptInsideTheRoad)
{
    qcCommonTrack* previous = qcCommonTrack::GetCurrent();
    qcCommonTrack* track = MakeStraightTrack(4, 1);
    for (qcTrackSegment* segment : track->segments) {
        segment->bounding_box.ymax = 4.0f;
    }
    qcCommonTrack::SetCurrent(track);
    const FcVector look{1.0f, 0.5f, 25.0f};
    const struct Case {
        const char* what;
        FcVector eye;
        FcVector kept;
    } cases[] = {
        {"within the road", {1.0f, 0.5f, 15.0f}, {1.0f, 0.5f, 15.0f}},
        {"inside the left wall", {-1.0f, 0.5f, 15.0f}, {0.16f, 0.5f, 15.0f}},
        {"inside the right wall", {2.5f, 0.5f, 15.0f}, {1.84f, 0.5f, 15.0f}},
        {"under the floor", {1.0f, -0.5f, 15.0f}, {1.0f, 0.1f, 15.0f}},
        {"in the wall over the road's height", {-1.0f, 3.0f, 15.0f}, {0.16f, 3.0f, 15.0f}},
        {"over the wall's top", {-1.0f, 5.0f, 15.0f}, {-1.0f, 5.0f, 15.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BladeRig<qcGeneratedCam> rig(c.eye);
        qsShotState state;
        state.motion.look_point_world = look;
        qsCameraContext context;
        context.shot_state = &state;
        FsCameraFrame frame;
        rig.item->GetViewTransform(frame, &context);
        ExpectNear(frame.position, c.kept, 1e-4f, "eye");
        const FcVector toLook = look - c.kept;
        const FcVector expected = c.kept == c.eye ? FcVector{0.0f, 0.0f, 1.0f} : toLook * (1.0f / toLook.Length());
        ExpectNear(frame.forward, expected, 1e-4f, "forward");
    }
    qcCommonTrack::SetCurrent(previous);
    track->Destroy();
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

TEST(GeneratedCam, ADelayedZoomHoldsTheCamerasViewForItsFirstSecond)
{
    // List 5 shot 3: G4 under preset 5, whose zoom waits 1 s and then moves
    // at 0.6 rad/s. No track: both points stand at the target, so the zoom
    // heads for its widest (90 degrees) from the camera's 1.2.
    qcCameraDirector director;
    director.mode = qcCameraDirector::kInGame;
    FcSceneNode* root = FcSceneNode::Create();
    qcGeneratedCam* camera = qcGeneratedCam::Create();
    camera->SetName(FcString("CAM_GeneratedTrack"));
    FiSceneNode::AddItem(root, camera);
    director.track_cameras.Set(camera->type, camera);
    qsShotState state;
    state.mode = director.mode;
    // Without a blade: the shot aimed at self/other (0/0), its camera found
    // in the director's map.
    qsCameraShot& shot = director.lists[5].shots[3];
    shot.own_provider = 0;
    shot.first_target = 0;
    shot.second_target = 0;
    ASSERT_TRUE(state.StartShot(5, 3, nullptr, nullptr, &director, false));
    EXPECT_EQ(state.motion.zoom.start_delay, 1.0f);
    EXPECT_FLOAT_EQ(state.motion.zoom.value, 1.2f);  // through the settling
    const struct Step {
        float dt;
        float zoom;
    } steps[] = {{0.5f, 1.2f}, {0.4f, 1.2f}, {0.2f, 1.32f}, {0.1f, 1.38f}};
    for (const Step& step : steps) {
        state.Advance(step.dt, &director);
        EXPECT_NEAR(state.motion.zoom.value, step.zoom, 1e-5f) << state.elapsed;
    }
    root->Destroy();
}
