/*
 * Checks an obstacle that is moved along a keyframed path instead of by forces. Each Update writes
 * the pose of the path at the current motion_time, derives the velocity from the change of
 * position over the step, and then advances the time. The pose is thus one step behind the clock,
 * and the tests count their steps accordingly. Saving and restoring the state carries the motion
 * time along, while a clone takes the path, radius and time but starts with a default hull and no
 * name.
 */
#include "sim/bodies/qcFixedCollisionSim.h"

#include "core/object/fields/FcFieldDescriptor.h"
#include "sim/track/qsTrackContact.h"
#include "tests/sim/BladeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Lets unique_ptr end the object through Destroy instead of delete, also when a failed ASSERT
// leaves the test early.
struct ObstacleDeleter {
    void operator()(qcFixedCollisionSim* sim) const { sim->Destroy(); }
};
using ObstaclePtr = std::unique_ptr<qcFixedCollisionSim, ObstacleDeleter>;

// PostLoad follows Create here as it would after loading, so the tests start from an object that
// is ready to step.
ObstaclePtr MakeObstacle()
{
    ObstaclePtr sim(qcFixedCollisionSim::Create());
    sim->PostLoad();
    return sim;
}

// x runs from 0 at time 0 to 10 at time 1, heading from 0 to a quarter turn.
void SetSlidingPath(FcTransformEnvelope& path)
{
    path.keyframes.count = 0;
    FcTransformEnvelope::sKeyframeHeader key;
    key.time = 0.0f;
    path.keyframes.Add(key);
    key.time = 1.0f;
    path.keyframes.Add(key);
    // Bit 0 selects x and bit 6 the heading. channel_count must equal the number of bits set, and
    // Values then holds that many floats per keyframe: (0, 0) for time 0 and (10, a quarter turn)
    // for time 1.
    path.channel_mask = (1u << 0) | (1u << 6);
    path.channel_count = 2;
    path.Values.count = 0;
    for (float v : {0.0f, 0.0f, 10.0f, 1.5707964f}) {
        path.Values.Add(v);
    }
}

}  // namespace

TEST(FixedCollisionSim, RegistersItsPathAndRadiusAndNeverCollidesWithTheTrack)
{
    const FiClass* c = qcFixedCollisionSim::GetStaticClass();
    EXPECT_EQ(c->GetParent(), qiRigidBodySim::GetStaticClass());
    EXPECT_EQ(qiRigidBodySim::GetStaticClass()->GetParent(), qiSim::GetStaticClass());
    const FcFieldDescriptor* f = c->GetFields();
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->GetName(), "motion");
    EXPECT_STREQ(f->TypeName(), "unknown");
    ASSERT_NE(f->GetNext(), nullptr);
    EXPECT_STREQ(f->GetNext()->GetName(), "radius");
    EXPECT_STREQ(f->GetNext()->TypeName(), "FtFloat32");
    const FcFieldDescriptor* points = qiSim::GetStaticClass()->GetFields();
    ASSERT_NE(points, nullptr);
    EXPECT_STREQ(points->GetName(), "collision_points");
    EXPECT_STREQ(points->TypeName(), "unknown");

    ObstaclePtr sim = MakeObstacle();
    EXPECT_FALSE(sim->collides_with_track);
    // The wakes pass it by.
    EXPECT_FALSE(sim->IsBlade());
    // Starts as true so that a call which leaves it alone is caught.
    bool out = true;
    sim->CollideWithSegment(qsTrackContact{}, out);
    EXPECT_FALSE(out);
}

TEST(FixedCollisionSim, WithTheConstructedPathItMovesToTheOriginOnItsFirstStep)
{
    ObstaclePtr sim = MakeObstacle();
    qsSimState start;
    start.position = {5, 0, 0};
    start.orientation = Heading(1.0f);
    sim->SetState(start);
    sim->Update(qsSimFrame::FromSeconds(0.02f), false);
    EXPECT_EQ(sim->position, FcVector{});
    EXPECT_NEAR(sim->orientation.w, 1.0f, 1e-6f);
    EXPECT_NEAR(sim->orientation.y, 0.0f, 1e-6f);
    // The jump from x 5 to the origin counts as motion of this step: (0 - 5) / 0.02 = -250.
    ExpectVectorNear(sim->velocity, {-250.0f, 0.0f, 0.0f}, 1e-2f);
    EXPECT_FLOAT_EQ(sim->motion_time, 0.02f);
}

TEST(FixedCollisionSim, FollowsItsPathOneStepBehindWithTheVelocityOfTheStep)
{
    ObstaclePtr sim = MakeObstacle();
    SetSlidingPath(sim->motion);
    const qsSimFrame frame = qsSimFrame::FromSeconds(0.25f);
    sim->Update(frame, false);
    EXPECT_EQ(sim->position, FcVector{}); // the path at time 0
    EXPECT_EQ(sim->motion_time, 0.25f);
    sim->Update(frame, false);
    // The second step shows the path at 0.25, where x is 2.5, and the velocity is (2.5 - 0) / 0.25
    // = 10. The momentum has the same value, as for a mass of 1.
    ExpectVectorNear(sim->position, {2.5f, 0.0f, 0.0f}, 1e-5f);
    ExpectVectorNear(sim->velocity, {10.0f, 0.0f, 0.0f}, 1e-4f);
    ExpectVectorNear(sim->linear_momentum, {10.0f, 0.0f, 0.0f}, 1e-4f);
    FcVector nose;
    FcQuaternion::RotateVector(nose, {0, 0, 1}, sim->orientation);
    // The path at time 0.25: a sixteenth of a turn.
    ExpectVectorNear(nose, {0.38268343f, 0.0f, 0.92387953f}, 1e-5f);

    // The motion time travels in the state's derived-class word.
    qsSimState s;
    sim->GetState(s);
    // Two steps of 0.25 have passed, though the pose still shows time 0.25.
    EXPECT_EQ(s.rpm, 0.5f);
    s.rpm = 0.75f;
    sim->SetState(s);
    EXPECT_EQ(sim->motion_time, 0.75f);
}

TEST(FixedCollisionSim, AStepOfNoTimeAfterMotionGivesNoVelocityAndKeepsTheTime)
{
    ObstaclePtr sim = MakeObstacle();
    SetSlidingPath(sim->motion);
    sim->Update(qsSimFrame::FromSeconds(0.5f), false);
    sim->Update(qsSimFrame::FromSeconds(0.5f), false);
    // Makes sure there is a velocity to lose, or the zero expected below would prove nothing.
    ASSERT_NE(sim->velocity, FcVector{});
    // The path has moved on since the pose was written (time 1 now, 5 then).
    sim->Update(qsSimFrame::FromSeconds(0.0f), false);
    // The position still moves from 5 to 10 in this step, and dividing that by a time of 0 would
    // give infinity. The velocity has to be zero instead.
    EXPECT_EQ(sim->velocity, FcVector{});
    EXPECT_EQ(sim->linear_momentum, FcVector{});
    EXPECT_EQ(sim->motion_time, 1.0f);
    ExpectVectorNear(sim->position, {10.0f, 0.0f, 0.0f}, 1e-5f);
}

TEST(FixedCollisionSim, CloneCopiesThePathRadiusAndTimeButNotTheHullOrName)
{
    ObstaclePtr sim = MakeObstacle();
    SetSlidingPath(sim->motion);
    sim->radius = 3.0f;
    sim->motion_time = 0.4f;
    sim->SetName(FcString("gate"));
    sim->collision_points[0] = {100, 100, 100};
    ObstaclePtr copy(static_cast<qcFixedCollisionSim*>(sim->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->radius, 3.0f);
    EXPECT_EQ(copy->motion_time, 0.4f);
    EXPECT_EQ(copy->motion.keyframes.count, 2u);
    EXPECT_EQ(copy->motion.Values.count, 4u);
    // Separate storage, so either object can be destroyed or have its path changed without
    // touching the other.
    EXPECT_NE(copy->motion.Values.items, sim->motion.Values.items);
    EXPECT_TRUE(copy->GetName().IsEmpty());
    EXPECT_FALSE(copy->collides_with_track);
    // A copy still has a hull of eight points: the default one.
    ASSERT_EQ(copy->collision_points.count, 8u);
    // The altered corner stays behind with the source, and the bounds match the default hull too.
    EXPECT_NE(copy->collision_points[0], (FcVector{100, 100, 100}));
    EXPECT_EQ(copy->bounds.xmax, 2.8168f);
}
