// Cameras placed by content and by hand: the plain, fixed and dolly scene
// cameras, the track cameras' usable stretches, paths and zoom, and the fly
// and top-down free cameras.
#include "blades/qiProxy.h"
#include "cameras/CameraLinks.h"
#include "cameras/items/qcCameraItem.h"
#include "cameras/items/qcCutsceneCam.h"
#include "cameras/items/qcDollyCam.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qcFlyCam.h"
#include "cameras/items/qcTopDownCam.h"
#include "cameras/items/qcTrackDollyCam.h"
#include "cameras/items/qcTrackFixedCam.h"
#include "cameras/items/qcTrackingCam.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/motion/qsGeneratedCameraState.h"
#include "cameras/shots/qsShotState.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/controls/qcYoke.h"
#include "sim/track/qcCommonTrack.h"
#include "tests/cameras/CameraTestSupport.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Checks scene cameras by posing them, asking for a view and comparing the eye, axes and field of
// view with numbers worked out by hand. Most tests build a camera alone, in a rig or under an
// animated node, fill a qsCameraContext with times and a target, and read the FsCameraFrame that
// GetViewTransform writes. SetPath supplies the animated paths and StandInBlade the target.
// Cameras that hang under a node need PostLoad before their first view, since that is where they
// pick up their path or starting pose. Several case tables run on one camera and carry its state
// from row to row, so the order of their rows matters. The shake setting and the current track are
// shared by the whole program, so the tests that change them put them back.
constexpr float kPi = std::numbers::pi_v<float>;

const qsCameraContext* NoContext()
{
    return nullptr;
}

// Linear keys moving the translation: the pose at key i's time is at
// points[i].
void SetPath(FcTransformEnvelope& motion, std::initializer_list<std::pair<float, FcVector>> keys)
{
    // Both arrays are emptied together because they are matched by position: key i owns Values[3i]
    // to Values[3i + 2]. Clearing only one would pair the new times with old points.
    motion.keyframes.FreeItems();
    motion.Values.FreeItems();
    for (const auto& key : keys) {
        FcTransformEnvelope::sKeyframeHeader header;
        header.time = key.first;
        motion.keyframes.Add(header);
        motion.Values.Add(key.second.x);
        motion.Values.Add(key.second.y);
        motion.Values.Add(key.second.z);
    }
    // Channels 3 to 5 start at 1 and the others at 0. Only channels 0 to 2 get keys here.
    for (u32 k = 0; k < FcTransformEnvelope::kChannels; ++k) {
        motion.InitialChannel[k] = k >= 3 && k <= 5 ? 1.0f : 0.0f;
    }
    // Mask 7 sets bits 0, 1 and 2, and the count of 3 matches the three values added per key.
    // Keying another channel means changing the mask, the count and the values added together.
    motion.channel_mask = 7;
    motion.channel_count = 3;
}

// A blade the cameras aim at: a place, a heading and a lap distance.
class StandInBlade : public qiProxy {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    // The getters hand out the addresses of the members below, so a test can change a field
    // between two views without setting the target again. The blade must outlive the views that
    // use it.
    const FcVector* GetVelocity() const override { return &velocity; }
    const FcVector* GetPosition() const override { return &position; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override { return nullptr; }

    FcVector velocity;
    FcVector position;
    FcQuaternion orientation;
    qsAISegmentCursor cursor;
};

} // namespace

// The second key sits exactly at the elapsed time of 1 s with the value 0.5, so a camera that
// sampled its envelope by time would show 0.5 and not the rig's 1.2.
TEST(SceneCameras, PlainCameraShowsTheFirstFieldOfViewKeyWhateverTheTime)
{
    BladeRig<qcCameraItem> rig({1.0f, 2.0f, 3.0f});
    FcEnvelope::sKeyframe late = rig.item->field_of_view.keyframes[0];
    late.time = 1.0f;
    late.value = 0.5f;
    rig.item->field_of_view.keyframes.Add(late);
    qsCameraContext context;
    context.elapsed = 1.0f;
    FsCameraFrame frame;
    rig.item->GetViewTransform(frame, &context);
    EXPECT_NEAR(frame.field_of_view, 1.2f, 1e-6f);
    ExpectNear(frame.position, {1.0f, 2.0f, 3.0f}, 1e-6f, "eye");
    ExpectNear(frame.forward, {0.0f, 0.0f, 1.0f}, 1e-6f, "forward");
}

// The name that selects blade space differs by class: CAM_LeftShoulder does so for a fixed camera
// but leaves a dolly in track space, which has its own kBladeSpaceType.
TEST(SceneCameras, FixedAndDollyShotsStartInBladeOrTrackSpaceByName)
{
    const struct Case {
        const char* type;
        bool dolly;
        u32 space;
    } cases[] = {
        {"CAM_LeftShoulder", false, qsGeneratedCameraBlock::kBladeSpace},
        {"CAM_RightShoulder", false, qsGeneratedCameraBlock::kBladeSpace},
        {"CAM_AfterBurner", false, qsGeneratedCameraBlock::kBladeSpace},
        {"CAM_FlySide", false, qsGeneratedCameraBlock::kTrackSpace},
        {"CAM_leftshoulder", false, qsGeneratedCameraBlock::kTrackSpace},  // compared exactly
        {"CAM_LeftShoulder", true, qsGeneratedCameraBlock::kTrackSpace},
        {qcDollyCam::kBladeSpaceType, true, qsGeneratedCameraBlock::kBladeSpace},
    };
    for (const Case& c : cases) {
        // The casts give both arms of the conditional the common base type; two pointers to
        // sibling classes would not compile there.
        qiCameraItem* camera = c.dolly ? static_cast<qiCameraItem*>(qcDollyCam::Create())
                                       : static_cast<qiCameraItem*>(qcFixedCam::Create());
        // The name has to be set before AttachTarget, which chooses the space from it.
        camera->SetName(FcString(c.type));
        qsGeneratedCameraState state;
        camera->AttachTarget(&state, nullptr);
        EXPECT_EQ(state.block.camera_space, c.space) << c.type;
        EXPECT_EQ(state.block.shot_kind, u32(qsGeneratedCameraBlock::kBladeShake)) << c.type;
        EXPECT_EQ(state.roll.mode, u32(qsCameraChannel::kSnap)) << c.type;
        EXPECT_TRUE(camera->IsUsableFor(nullptr));
        camera->Destroy();
    }
}

TEST(SceneCameras, FixedCameraTakesTheShotsRollAndShakeOnlyWithTheSetting)
{
    // The setting is global, so it is saved here and put back at the end; otherwise later tests
    // would run with the last case's value.
    const bool shakeSetting = IsCameraShakeOn();
    BladeRig<qcFixedCam> rig;
    FcEnvelope::sKeyframe wide = rig.item->field_of_view.keyframes[0];
    wide.time = 2.0f;
    wide.value = 2.2f;
    wide.interpolation = FcEnvelope::kLinear;
    // Both keys are made linear so that the value halfway between them can be worked out by hand.
    rig.item->field_of_view.keyframes[0].interpolation = FcEnvelope::kLinear;
    rig.item->field_of_view.keyframes.Add(wide);

    // Without a context: the node's own axes, elapsed 0, the first key.
    FsCameraFrame bare;
    rig.item->GetViewTransform(bare, NoContext());
    EXPECT_NEAR(bare.field_of_view, 1.2f, 1e-6f);
    ExpectNear(bare.up, {0.0f, 1.0f, 0.0f}, 1e-6f, "bare up");

    qsShotState shot;
    // The roll is set for both cases, while the shake is a yaw of 0.1 that should show only when
    // the setting is on. The case table's yaw column is therefore 0 or 0.1.
    shot.motion.roll.value = 0.5f;
    shot.output.shake_rotation.SetFromAngles(0.1f, 0.0f, 0.0f);
    qsCameraContext context;
    context.shot_state = &shot;
    context.elapsed = 1.0f;
    const struct Case {
        bool shake;
        float yaw;
    } cases[] = {{false, 0.0f}, {true, 0.1f}};
    for (const Case& c : cases) {
        SetCameraShakeOn(c.shake);
        FsCameraFrame frame;
        rig.item->GetViewTransform(frame, &context);
        FcMatrix3x3 expected;
        // The shot's roll enters the matrix with its sign reversed, 0.5 becoming -0.5. The shake
        // is then multiplied in after the roll; rotations do not commute, so swapping the two
        // would give another pose.
        expected.SetFromAngles(0.0f, 0.0f, -0.5f);
        FcMatrix3x3 shake;
        shake.SetFromAngles(c.yaw, 0.0f, 0.0f);
        expected.MultiplyInPlace(shake);
        ExpectNear(frame.up, expected.Row(1), 1e-5f, c.shake ? "up with shake" : "up");
        ExpectNear(frame.forward, expected.Row(2), 1e-5f, c.shake ? "forward with shake" : "forward");
        // A positive roll tilts the up vector toward the camera's right.
        EXPECT_GT(frame.up.Dot(FcVector{1.0f, 0.0f, 0.0f}), 0.0f);
        // One second is halfway from 1.2 at 0 s to 2.2 at 2 s, which gives 1.7. Roll and shake
        // leave it alone.
        EXPECT_NEAR(frame.field_of_view, 1.7f, 1e-4f);
    }
    SetCameraShakeOn(shakeSetting);
}

TEST(SceneCameras, DollyPathPlaysOverTheShotsDuration)
{
    // A 6-second path from (0, 0, 0) to (6, 0, 0), carried with a blade at
    // (100, 0, 0) that has no heading.
    FcSceneNode* root = FcSceneNode::Create();
    FcRealTimeAnimationNode* path = FcRealTimeAnimationNode::Create();
    SetPath(path->motion, {{0.0f, {}}, {6.0f, {6.0f, 0.0f, 0.0f}}});
    FiSceneNode::AddChild(root, path);
    qcDollyCam* camera = qcDollyCam::Create();
    FiSceneNode::AddItem(path, camera);
    // PostLoad comes after AddItem because the camera finds its path node through the node it
    // hangs under.
    camera->PostLoad();
    // An assertion that stops the test, since the views below have no path to play without this
    // node. The root is a plain node, so no second animated node lies above the path.
    ASSERT_EQ(camera->path_node, path);
    EXPECT_EQ(camera->parent_path_node, nullptr);
    EXPECT_EQ(camera->GetLength(), 6.0f);

    StandInBlade blade;
    blade.position = {100.0f, 0.0f, 0.0f};
    qsCameraContext context;
    context.target = &blade;
    // Path time is elapsed * length / duration: 1 s of a 2 s shot gives 1 * 6 / 2 = 3 s, so x is 3
    // on the path plus the blade's 100. With a duration of zero or less the elapsed time is used
    // as it is, so 4 s gives 104.
    const struct Case {
        float duration;
        float elapsed;
        float x;
    } cases[] = {
        {2.0f, 1.0f, 103.0f},   // three times faster
        {2.0f, 2.0f, 106.0f},
        {12.0f, 6.0f, 103.0f},  // half as fast
        {0.0f, 1.0f, 101.0f},   // its own speed
        {-1.0f, 4.0f, 104.0f},
    };
    for (const Case& c : cases) {
        context.duration = c.duration;
        context.elapsed = c.elapsed;
        FsCameraFrame frame;
        camera->GetViewTransform(frame, &context);
        EXPECT_NEAR(frame.position.x, c.x, 1e-4f) << c.duration << " " << c.elapsed;
    }
    // Without a target the frame stays as it was.
    context.target = nullptr;
    FsCameraFrame untouched;
    // A position no case above produces, so that any write to the frame would show.
    untouched.position = {7.0f, 7.0f, 7.0f};
    camera->GetViewTransform(untouched, &context);
    EXPECT_EQ(untouched.position.x, 7.0f);
    // The path and the camera hang under the root, so neither is destroyed on its own.
    root->Destroy();
}

// A single key holds the eye 10 ahead of the blade. With the blade's quarter turn, +z becomes +x
// and the eye lies at (10, 0, 0); without yaw it stays at (0, 0, 10).
TEST(SceneCameras, DollyTurnsWithTheBladeAsItsFlagsAllow)
{
    FcSceneNode* root = FcSceneNode::Create();
    FcRealTimeAnimationNode* path = FcRealTimeAnimationNode::Create();
    SetPath(path->motion, {{0.0f, {0.0f, 0.0f, 10.0f}}});
    FiSceneNode::AddChild(root, path);
    qcDollyCam* camera = qcDollyCam::Create();
    FiSceneNode::AddItem(path, camera);
    camera->PostLoad();

    // A blade turned a quarter right and banked.
    StandInBlade blade;
    blade.orientation.SetFromEuler(kPi * 0.5f, 0.0f, 0.3f);
    qsCameraContext context;
    context.target = &blade;
    const struct Case {
        bool yaw;
        bool roll;
        FcVector eye;
        float bank;
    } cases[] = {
        {true, true, {10.0f, 0.0f, 0.0f}, 0.3f},
        {true, false, {10.0f, 0.0f, 0.0f}, 0.0f},
        {false, false, {0.0f, 0.0f, 10.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        camera->use_yaw = c.yaw;
        // Pitch goes along with the yaw flag. The blade has no pitch, so these cases do not tell
        // the two flags apart.
        camera->use_pitch = c.yaw;
        camera->use_roll = c.roll;
        FsCameraFrame frame;
        camera->GetViewTransform(frame, &context);
        ExpectNear(frame.position, c.eye, 1e-4f, "eye");
        // The height of the unit right vector is the sine of the bank, so the arcsine gives back
        // the blade's 0.3 when roll is allowed and 0 when it is not.
        EXPECT_NEAR(std::asin(frame.right.y), c.bank, 1e-4f) << c.yaw << c.roll;
    }
    root->Destroy();
}

TEST(TrackCameras, UsableStretchCrossesTheStartLine)
{
    // A fixed camera at lap distance 100 of 10000, lead-in 24000 and
    // lead-out 12000 (scale 1/120): usable from 9900 to 200.
    const float lap = 10000.0f;
    // 24000 / 120 is 200, and 100 - 200 = -100 wraps to 9900. The lead-out adds 12000 / 120 = 100
    // and needs no wrap.
    const float in = qiTrackCam::WrapLap(100.0f - 24000.0f * qiTrackCam::RaceDistanceScale, lap);
    const float out = qiTrackCam::WrapLap(100.0f + 12000.0f * qiTrackCam::RaceDistanceScale, lap);
    EXPECT_NEAR(in, 9900.0f, 1e-3f);
    EXPECT_NEAR(out, 200.0f, 1e-3f);
    // The entry lies beyond the exit, so the stretch is the union of 9900 up to the lap's end and
    // 0 up to 200. Both ends belong to it, as the cases a hundredth outside them show.
    const struct Case {
        float d;
        bool usable;
    } cases[] = {
        {9900.0f, true}, {9899.99f, false}, {9950.0f, true}, {0.0f, true}, {100.0f, true},
        {200.0f, true},  {200.01f, false},  {5000.0f, false}, {300.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qiTrackCam::IsInStretch(c.d, in, out, lap), c.usable) << c.d;
    }
    qcTrackFixedCam* camera = qcTrackFixedCam::Create();
    camera->lead_in = in;
    camera->lead_out = out;
    StandInBlade blade;
    // With no blade to place on the lap, the camera counts as usable whatever its stretch.
    EXPECT_TRUE(camera->IsUsableFor(nullptr));
    camera->Destroy();
}

TEST(TrackCameras, TrackDollyTimeFollowsTheBladeAlongItsPath)
{
    qcTrackDollyCam* camera = qcTrackDollyCam::Create();
    camera->path_start = 1000.0f;
    camera->path_end = 1200.0f;
    camera->path_span = 200.0f;
    // Time is the covered share of the span times the path's length: (1100 - 1000) / 200 * 10 = 5
    // s. Distances before the start or past the end are held at 0 and 10.
    const struct Case {
        float d;
        float t;
    } cases[] = {{1000.0f, 0.0f}, {1100.0f, 5.0f}, {900.0f, 0.0f}, {1300.0f, 10.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(camera->PathTimeAt(c.d, 10.0f), c.t, 1e-4f) << c.d;
    }
    // Both ends at one lap distance: no span, the path's start.
    camera->path_span = 0.0f;
    // The blade is 100 past the start, which a plain division by the zero span could not turn into
    // a time.
    EXPECT_EQ(camera->PathTimeAt(1100.0f, 10.0f), 0.0f);
    camera->Destroy();
}

TEST(TrackCameras, FixedTrackCameraZoomsOnceAndHolds)
{
    BladeRig<qcTrackFixedCam> rig;
    auto& keys = rig.item->field_of_view.keyframes;
    keys[0].interpolation = FcEnvelope::kLinear;
    keys[0].value = 1.0f;
    // Copied after the first key is made linear, so the end key is linear too.
    FcEnvelope::sKeyframe end = keys[0];
    end.time = 2.0f;
    end.value = 0.2f;
    keys.Add(end);
    // The steps add up on one camera. The field of view falls 0.4 per second, so after 1 s it is
    // 0.6 and after 1.5 s it is 0.4; from 2 s on it holds 0.2.
    const struct Case {
        float dt;
        float fov;
    } cases[] = {{1.0f, 0.6f}, {0.5f, 0.4f}, {5.0f, 0.2f}, {1.0f, 0.2f}};
    for (const Case& c : cases) {
        rig.Update(c.dt);
        FsCameraFrame frame;
        // The zoom runs on the time gathered by Update, so it needs no context.
        rig.item->GetViewTransform(frame, NoContext());
        EXPECT_NEAR(frame.field_of_view, c.fov, 1e-5f) << rig.item->zoom_time;
    }
    rig.item->Reset();
    EXPECT_EQ(rig.item->zoom_time, 0.0f);
}

TEST(TrackCameras, TrackingCameraEasesTowardItsBlade)
{
    qcTrackingCam* camera = qcTrackingCam::Create();
    EXPECT_EQ(camera->type, FcString("CAM_Tracking"));
    EXPECT_EQ(camera->fov, 2.0f);
    StandInBlade blade;
    blade.position = {0.0f, 0.0f, 30.0f};  // 30 away: pi/4 wanted
    qsCameraContext context;
    context.target = &blade;
    context.dt = 1.0f;
    // The distance is taken with ApproxLength, whose small error would exceed the 1e-5 tolerance
    // below if exact pi/4 were expected. The looser check after the loop ties the result to pi/4.
    const float wanted = std::atan(30.0f / FcVector{0.0f, 0.0f, 30.0f}.ApproxLength());
    // From 2.0 the field of view closes by at most 0.3 in a one-second step. From 0.8 less than
    // that remains, so it lands on the wanted value without passing it and stays there.
    const float steps[] = {1.7f, 1.4f, 1.1f, 0.8f, wanted, wanted};
    for (float fov : steps) {
        FsCameraFrame frame;
        camera->GetViewTransform(frame, &context);
        EXPECT_NEAR(camera->fov, fov, 1e-5f);
        EXPECT_NEAR(frame.field_of_view, fov, 1e-5f);
        ExpectNear(frame.forward, {0.0f, 0.0f, 1.0f}, 1e-6f, "looks at the blade");
    }
    EXPECT_NEAR(wanted, kPi / 4.0f, 0.01f);
    camera->Destroy();
}

TEST(TrackCameras, CutsceneShotOfFiveSecondsPlaysATenSecondPathTwiceAsFast)
{
    FcSceneNode* root = FcSceneNode::Create();
    FcRealTimeAnimationNode* path = FcRealTimeAnimationNode::Create();
    SetPath(path->motion, {{0.0f, {}}, {10.0f, {0.0f, 0.0f, 100.0f}}});
    FiSceneNode::AddChild(root, path);
    qcCutsceneCam* camera = qcCutsceneCam::Create();
    FiSceneNode::AddItem(path, camera);
    camera->PostLoad();
    EXPECT_EQ(camera->GetLength(), 10.0f);
    // No target is assigned: unlike the dolly camera, this one fills the frame without a blade.
    // Path time is 2.5 * 10 / 5 = 5 s, half of the 100 units.
    qsCameraContext context;
    context.duration = 5.0f;
    context.elapsed = 2.5f;
    FsCameraFrame frame;
    camera->GetViewTransform(frame, &context);
    EXPECT_NEAR(frame.position.z, 50.0f, 1e-4f);
    root->Destroy();
}

TEST(FreeCameras, FlyCameraTurnsAndMovesWithLimitsAndSettles)
{
    qcFlyCam* camera = qcFlyCam::Create();
    EXPECT_EQ(camera->type, FcString("CAM_Fly"));
    const float dt = 1.0f / 60.0f;
    // Released at full yaw rate: stopped in 0.6 s (2.618 per second).
    camera->yaw_rate = kPi * 0.5f;
    int frames = 0;
    // The exact comparison with zero needs the settling to end at zero and not swing around it.
    // The frame limit turns a rate that never settles into a failed check, not an endless loop.
    while (camera->yaw_rate != 0.0f && frames < 1000) {
        camera->Steer(dt, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        ++frames;
    }
    EXPECT_NEAR(static_cast<float>(frames) * dt, 0.6f, dt);

    // Full left stick forward: 888.889 after 33.3 s, no faster after.
    frames = 0;
    while (camera->velocity.z < qcFlyCam::kMaxSpeed && frames < 10000) {
        camera->Steer(dt, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        ++frames;
    }
    // 888.889 over 33.333 s is a gain of about 26.67 per second, or some 2000 frames. Two frames
    // of slack cover the rounding gathered over that many additions.
    EXPECT_NEAR(static_cast<float>(frames) * dt, 33.333f, 2.0f * dt);
    // One more frame of full stick at top speed, to show that the limit holds.
    camera->Steer(dt, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(camera->velocity.z, 888.889f, 1e-3f);
    // Released: stopped in 4.44 s.
    frames = 0;
    while (camera->velocity.z != 0.0f && frames < 10000) {
        camera->Steer(dt, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        ++frames;
    }
    EXPECT_NEAR(static_cast<float>(frames) * dt, 4.444f, 2.0f * dt);
    // Both triggers: no lift, and a rise settles.
    camera->velocity.y = 10.0f;
    // The lift is the difference of the two triggers, here zero. Settling takes off 200 per
    // second, the same rate as 888.889 in 4.444 s, so 0.01 s brings 10 down to 8.
    camera->Steer(0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f - 1.0f);
    EXPECT_NEAR(camera->velocity.y, 8.0f, 1e-4f);
    // A pitch past a whole turn wraps.
    camera->pitch = 2.0f * kPi - 0.01f;
    camera->pitch_rate = 1.0f;
    camera->Steer(0.1f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_LT(camera->pitch, 0.2f);
    camera->Destroy();
}

TEST(FreeCameras, FlyCameraStartsAtItsNodesPoseWithoutRoll)
{
    FcMatrix3x3 pose;
    pose.SetFromAngles(0.5f, 0.2f, 0.3f);
    BladeRig<qcFlyCam> rig({1.0f, 2.0f, 3.0f}, pose);
    // PostLoad reads the yaw, pitch and position from the node's pose; the pose's roll of 0.3 is
    // dropped.
    rig.item->PostLoad();
    EXPECT_NEAR(rig.item->yaw, 0.5f, 1e-5f);
    EXPECT_NEAR(rig.item->pitch, 0.2f, 1e-5f);
    ExpectNear(rig.item->position, {1.0f, 2.0f, 3.0f}, 1e-6f, "position");
    FsCameraFrame frame;
    rig.item->GetViewTransform(frame, NoContext());
    // Roll turns the camera about its forward axis, so forward still matches the full pose
    // although the roll is gone. Only the right vector below can show that.
    ExpectNear(frame.forward, pose.Row(2), 1e-5f, "forward");
    EXPECT_NEAR(frame.right.y, 0.0f, 1e-5f);  // no roll
}

TEST(FreeCameras, TopDownDistanceStaysWithinItsLimits)
{
    BladeRig<qcTopDownCam> rig({0.0f, 5.0f, 0.0f});
    // Loading and input have different limits: PostLoad brings 1000 down to 300, while HandleInput
    // can later take the distance as far as 3000.
    rig.item->distance = 1000.0f;
    rig.item->PostLoad();
    EXPECT_EQ(rig.item->distance, 300.0f);

    qcYoke down;
    // Only pressed is set, not changed, so a held button keeps moving the distance on each call.
    // The loops make more calls than needed, to show that it stops at the limit.
    down.dpad_up.pressed = 1;
    for (int i = 0; i < 100; ++i) {
        rig.item->HandleInput(&down);
    }
    EXPECT_EQ(rig.item->distance, 10.0f);
    qcYoke up;
    up.dpad_down.pressed = 1;
    for (int i = 0; i < 1000; ++i) {
        rig.item->HandleInput(&up);
    }
    EXPECT_EQ(rig.item->distance, 3000.0f);

    FsCameraFrame frame;
    rig.item->GetViewTransform(frame, NoContext());
    // The eye is the node's height of 5 plus the distance of 3000.
    ExpectNear(frame.position, {0.0f, 3005.0f, 0.0f}, 1e-3f, "eye above");
    ExpectNear(frame.forward, {0.0f, -1.0f, 0.0f}, 1e-6f, "looks down");
    ExpectNear(frame.up, {0.0f, 0.0f, 1.0f}, 1e-6f, "world +z up");

    // d-pad left toggles the blade's heading as up; a held press does not.
    const struct Case {
        u8 changed;
        u8 pressed;
        u8 blade_up;
    } cases[] = {{1, 1, 1}, {0, 1, 1}, {1, 1, 0}};
    // The toggle needs changed and pressed together: the first press gives 1, the held one leaves
    // it at 1 and the next press gives 0.
    for (const Case& c : cases) {
        qcYoke left;
        left.dpad_left.changed = c.changed;
        left.dpad_left.pressed = c.pressed;
        rig.item->HandleInput(&left);
        EXPECT_EQ(rig.item->blade_up, c.blade_up);
    }
    qcYoke stick;
    stick.steer.changed = 1;
    // A fresh push of the stick to its negative side toggles as d-pad left does, here from the 0
    // left by the last case to 1.
    stick.steer.pressed = FsInputControlState::kPressedNegative;
    rig.item->HandleInput(&stick);
    EXPECT_EQ(rig.item->blade_up, 1);
}

TEST(TrackCameras, TrackingCameraSearchStopsAfterOneLapOfASmallRing)
{
    // A 40-long ring: no segment centre lies 350 from a blade on it.
    qcCommonTrack* previous = qcCommonTrack::GetCurrent();
    qcCommonTrack* track = MakeStraightTrack(4, 1);
    qcCommonTrack::SetCurrent(track);
    qcTrackingCam* camera = qcTrackingCam::Create();
    StandInBlade blade;
    qsCameraContext context;
    context.target = &blade;
    const struct Case {
        FcVector blade;
        FcVector start;
        FcVector end;
    } cases[] = {
        // On the ring, the camera far off: the search finds nothing and the
        // camera stays.
        {{1.0f, 0.5f, 20.0f}, {0.0f, 0.0f, 5000.0f}, {0.0f, 0.0f, 5000.0f}},
        // Far from the ring: the first section's centre is beyond reach.
        {{1.0f, 0.5f, -1000.0f}, {}, {1.0f, 0.5f, 5.0f}},
    };
    for (const Case& c : cases) {
        blade.position = c.blade;
        // Each case sets the camera's place afresh, since GetViewTransform may move it. In the
        // second case it goes to the first section's centre at z 5, some 1005 from the blade and
        // so beyond the 350 reach.
        camera->position = c.start;
        FsCameraFrame frame;
        camera->GetViewTransform(frame, &context);
        ExpectNear(camera->position, c.end, 1e-3f, "camera place");
    }
    camera->Destroy();
    // The earlier track is made current before this one is destroyed, so the global pointer does
    // not refer to a destroyed track.
    qcCommonTrack::SetCurrent(previous);
    track->Destroy();
}
