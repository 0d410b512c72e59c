// The chase camera: the offset that trails the blade, the view it gives at
// rest and at speed, its field of view, when it shakes, and its fixed
// tuning.
#include "cameras/CameraLinks.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qsCameraContext.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "tests/cameras/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The game clock's last step and the shake setting, put back afterwards.
class ChaseCamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frameMs = FcFrameClock::Global().game_frame_ms;
        m_shake = IsCameraShakeOn();
    }
    // GoogleTest runs TearDown even when a failed ASSERT leaves the test body early, so the tests
    // below may change the clock step and the shake setting without putting them back themselves.
    void TearDown() override
    {
        FcFrameClock::Global().game_frame_ms = m_frameMs;
        SetCameraShakeOn(m_shake);
    }

private:
    u32 m_frameMs = 0;
    bool m_shake = true;
};

// Only the first angle is set, so the up axis stays vertical and Row(2) of the result is the
// forward direction in world space.
FcMatrix3x3 Yawed(float yaw)
{
    FcMatrix3x3 m;
    m.SetFromAngles(yaw, 0.0f, 0.0f);
    return m;
}

} // namespace

TEST_F(ChaseCamTest, AtRestItSettlesBehindTheNodeAndLooksFiftyAhead)
{
    const FcVector position{10.0f, 2.0f, -4.0f};
    const FcMatrix3x3 axes = Yawed(0.5f);
    BladeRig<qcChaseCam> rig(position, axes);
    // One second in ten steps. The offset may move 5 units in that time, twice the 2.5 that
    // separate the resting eye from the node.
    for (int i = 0; i < 10; ++i) {
        rig.Update(0.1f);
    }
    ExpectNear(rig.item->offset, {0.0f, 0.0f, -2.5f}, 1e-6f, "offset");

    FsCameraFrame frame;
    rig.item->GetViewTransform(frame, static_cast<const qsCameraContext*>(nullptr));
    // The offset is kept in the node's own axes: z -2.5 becomes 2.5 back along Row(2), the node's
    // forward, in the world.
    ExpectNear(frame.position, position - axes.Row(2) * 2.5f, 1e-4f, "eye");
    // The look point lies 50 ahead of the node: 52.5 ahead of the eye.
    ExpectNear(frame.forward, axes.Row(2), 1e-5f, "forward");
    EXPECT_FLOAT_EQ(frame.field_of_view, 1.0f);
}

TEST_F(ChaseCamTest, TheOffsetTrailsAtMostFiveUnitsASecond)
{
    BladeRig<qcChaseCam> rig;
    // Without PostLoad the delay would still be the constructed 0.018, and the goals in the table
    // would not hold.
    rig.item->PostLoad();  // chase_delay 0.014: the goal is -2.5 - 0.007 v
    for (int i = 0; i < 10; ++i) {
        rig.Update(0.1f);
    }
    rig.blade->velocity = {0.0f, 0.0f, 100.0f};
    const struct Step {
        float dt;
        float z;
    } steps[] = {
        {0.1f, -3.0f},   // 0.5 of the 0.7 to the goal
        {0.0f, -3.0f},   // no time, no movement
        {0.1f, -3.2f},   // reaches the goal
        {0.1f, -3.2f},
    };
    // The rows run in order on one rig, each starting from the offset the last one left. At speed
    // 100 the goal is -2.5 - 0.7 = -3.2. The first 0.1 s may cover 0.5 and ends at -3.0; the third
    // row has only 0.2 left and must land on the goal without passing it.
    for (const Step& step : steps) {
        rig.Update(step.dt);
        EXPECT_NEAR(rig.item->offset.z, step.z, 1e-5f) << "dt " << step.dt;
        EXPECT_FLOAT_EQ(rig.item->offset.x, 0.0f);
    }
    // With dt 0 an offset already on its goal stays there exactly.
    const FcVector settled = rig.item->offset;
    rig.Update(0.0f);
    // Compared exactly, not within a tolerance, so even a rounding error brought in by an empty
    // step fails.
    EXPECT_EQ(rig.item->offset, settled);
}

TEST_F(ChaseCamTest, TheFieldOfViewWidensWithSpeedUpToItsLimit)
{
    // A stopped clock keeps the shake out of these views, whatever the shake setting is.
    FcFrameClock::Global().game_frame_ms = 0;
    const struct Case {
        float speed;  // |v|
        u32 shape;
        float fov;
    } cases[] = {
        {0.0f, 0, 1.0f},
        {533.3333f, 0, 1.6f},
        {1000.0f, 0, 1.6f},
        {266.6667f, 0, 1.15f},   // q = 0.5
        {533.3333f, 1, 1.054f},  // half screen: q stops at 0.3
        {533.3333f, 2, 1.6f},    // a quarter screen is not limited
    };
    // The expected values follow 1 + 0.6 q^2, where q is the speed over 533.3333, held at 1. Speed
    // 266.6667 gives q = 0.5 and 1 + 0.6 x 0.25 = 1.15; the half screen stops q at 0.3, giving 1 +
    // 0.6 x 0.09 = 1.054.
    for (const Case& c : cases) {
        BladeRig<qcChaseCam> rig;
        // No Update follows: the view reads the node's velocity at the moment of the call.
        rig.blade->velocity = {0.0f, 0.0f, c.speed};
        qsCameraContext context;
        context.view_shape = c.shape;
        FsCameraFrame frame;
        rig.item->GetViewTransform(frame, &context);
        EXPECT_NEAR(frame.field_of_view, c.fov, 1e-4f) << c.speed << " shape " << c.shape;
    }
    // This function takes the scaled speed value rather than the velocity's length: 533.3333 x
    // 2.25 = 1200, the same scale that turns 400 into 900 in the rise test below. The flag selects
    // the half-screen limit.
    EXPECT_NEAR(qcChaseCam::FieldOfViewAt(1200.0f, false), 1.6f, 1e-6f);
    EXPECT_NEAR(qcChaseCam::FieldOfViewAt(1200.0f, true), 1.054f, 1e-6f);
}

TEST_F(ChaseCamTest, ShakeDrawsThreeNumbersOnlyWhenOnAndTheClockRuns)
{
    const struct Case {
        bool shake;
        u32 frame_ms;
        bool context;
        int draws;
    } cases[] = {
        {true, 16, true, 3},
        {false, 16, true, 0},
        {true, 0, true, 0},     // paused
        {true, 16, false, 0},   // no context
    };
    for (const Case& c : cases) {
        BladeRig<qcChaseCam> rig;
        SetCameraShakeOn(c.shake);
        FcFrameClock::Global().game_frame_ms = c.frame_ms;
        qsCameraContext context;
        FsCameraFrame frame;
        // Restarted only after the rig and context are built, right before the call under test, so
        // that nothing else counts as a draw. DrawsSinceRestart takes a number itself, so it can
        // be asked only once per restart.
        RestartRandom();
        rig.item->GetViewTransform(frame, c.context ? &context : nullptr);
        EXPECT_EQ(DrawsSinceRestart(), c.draws) << c.shake << " " << c.frame_ms << " " << c.context;
    }
}

TEST_F(ChaseCamTest, WithoutATargetBladeTheShakeIsNone)
{
    BladeRig<qcChaseCam> rig({1.0f, 2.0f, 3.0f}, Yawed(-0.7f));
    // The node itself moves fast, yet the view must not shake: the shake takes its speed from the
    // context's target blade, and this context has none. The numbers are still drawn, as the test
    // above shows, but they have no effect.
    rig.blade->velocity = {0.0f, 0.0f, 300.0f};
    qsCameraContext context;
    FsCameraFrame still;
    SetCameraShakeOn(false);
    rig.item->GetViewTransform(still, &context);
    SetCameraShakeOn(true);
    FcFrameClock::Global().game_frame_ms = 16;
    FsCameraFrame shaken;
    rig.item->GetViewTransform(shaken, &context);
    ExpectNear(shaken.position, still.position, 1e-5f, "eye");
    ExpectNear(shaken.forward, still.forward, 1e-5f, "forward");
    ExpectNear(shaken.up, still.up, 1e-5f, "up");
}

TEST_F(ChaseCamTest, ItRisesWithSpeedTowardTheBlendedUp)
{
    // A node rolled a quarter turn (its up is world -x): the eye rises
    // along half the blade's up and half the world's.
    FcMatrix3x3 rolled;
    rolled.SetFromAngles(0.0f, 0.0f, 1.5707964f);
    BladeRig<qcChaseCam> rig({}, rolled);
    // Set by hand with no Update afterwards, which would start moving the offset toward its goal
    // for this speed.
    rig.item->offset = {0.0f, 0.0f, -2.5f};
    rig.blade->velocity = {0.0f, 0.0f, 400.0f};  // speed value 900: k = 1
    FsCameraFrame frame;
    rig.item->GetViewTransform(frame, static_cast<const qsCameraContext*>(nullptr));
    const FcVector bladeUp = rolled.Row(1);
    // Here the blade's up is (-1, 0, 0), so the blend is (-0.5, 0.5, 0), or (-0.707, 0.707, 0)
    // once normalised. At k = 1 the full rise of 1.1 applies, and the eye ends near (-0.778,
    // 0.778, -2.5). The roll is about z, so the offset itself is not turned.
    FcVector up = bladeUp * 0.5f + FcVector{0.0f, 0.5f, 0.0f};
    up.Normalise();
    ExpectNear(frame.position, FcVector{0.0f, 0.0f, -2.5f} + up * 1.1f, 1e-4f, "eye");
}

TEST_F(ChaseCamTest, FileValuesGiveWayToTheTunedOnesAfterLoad)
{
    qcChaseCam* camera = qcChaseCam::Create();
    ASSERT_NE(camera, nullptr);
    // The three arrays share one order, so an index means the same field in each; a new field has
    // to be added at the same place in all of them, and to the loop counts.
    float* const fields[] = {&camera->chase_delay,        &camera->max_speed,     &camera->from_point_y_offset,
                             &camera->to_point_z_offset,  &camera->up_bias,       &camera->max_braking_pitch,
                             &camera->max_shake_speed_kmh, &camera->max_shake_yaw, &camera->max_shake_pitch,
                             &camera->max_shake_roll};
    const float constructed[] = {0.018f, 5.0f, 1.1f, 50.0f, 0.5f, 5.0f, 1800.0f, 0.2f, 0.3f, 0.4f};
    const float loaded[] = {0.014f, 5.0f, 1.1f, 50.0f, 0.5f, 5.0f, 2500.0f, 0.4f, 0.2f, 0.2f};
    // Half of the values are the same before and after loading. Overwriting each field with 123
    // proves that PostLoad writes it, rather than leaving what the constructor set.
    for (u32 i = 0; i < 10; ++i) {
        EXPECT_EQ(*fields[i], constructed[i]) << "field " << i;
        *fields[i] = 123.0f;  // what a file held
    }
    camera->field_of_view.keyframes[0].value = 0.3f;
    camera->PostLoad();
    for (u32 i = 0; i < 10; ++i) {
        EXPECT_EQ(*fields[i], loaded[i]) << "field " << i;
    }
    EXPECT_EQ(camera->GetFirstFieldOfView(), 1.2f);
    camera->Destroy();
}

TEST_F(ChaseCamTest, EachCameraIsALiveTunableObjectButItsCopiesAreNot)
{
    FcModuleRegistry* registry = FcModuleRegistry::Instance();
    // Counted relative to the start, since other objects may already be registered.
    const u32 before = registry->GetLiveObjectCount();
    qcChaseCam* camera = qcChaseCam::Create();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(registry->GetLiveObjectCount(), before + 1);
    camera->offset = {1.0f, 2.0f, 3.0f};
    FiObject* copy = camera->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(registry->GetLiveObjectCount(), before + 1);
    EXPECT_EQ(static_cast<qcChaseCam*>(copy)->offset, camera->offset);
    // The copy goes first; after both are destroyed the count must be back at its start, so a copy
    // may not take away an entry it never added.
    copy->Destroy();
    camera->Destroy();
    EXPECT_EQ(registry->GetLiveObjectCount(), before);
}

TEST_F(ChaseCamTest, ACameraReadFromAFileKeepsItsTypeButNotItsTuning)
{
    qcChaseCam* written = qcChaseCam::Create();
    ASSERT_NE(written, nullptr);
    written->SetName(FcString("CAM_Chase"));
    // These three values differ from both the constructed and the tuned ones, so a value that
    // survived from the file would show up below.
    written->chase_delay = 0.5f;
    written->max_shake_speed_kmh = 10.0f;
    written->to_point_z_offset = 7.0f;
    for (bool binary : {true, false}) {
        FcMemoryOutputFile out;
        ASSERT_TRUE(binary ? WriteBinaryObject(&out, written, FiObject::GetStaticClass())
                           : WriteXmlObject(&out, written, FiObject::GetStaticClass()));
        FcMemoryInputFile in(out.GetData(), out.GetSize());
        FiObject* object = binary ? ReadBinaryObject(&in, qiCameraItem::GetStaticClass())
                                  : ReadXmlObject(qiCameraItem::GetStaticClass(), &in);
        // The readers are asked only for the base camera class; the cast checks that the file
        // brought back the derived type.
        qcChaseCam* read = CastObject<qcChaseCam>(object);
        ASSERT_NE(read, nullptr) << binary;
        EXPECT_EQ(read->GetName(), FcString("CAM_Chase")) << binary;
        EXPECT_EQ(read->chase_delay, 0.014f) << binary;
        EXPECT_EQ(read->max_shake_speed_kmh, 2500.0f) << binary;
        EXPECT_EQ(read->to_point_z_offset, 50.0f) << binary;
        read->Destroy();
    }
    written->Destroy();
}
