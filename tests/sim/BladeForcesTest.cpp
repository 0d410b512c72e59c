#include "sim/blade/BladeMaths.h"
#include "sim/blade/qcBladeSim.h"

#include "tests/sim/BladeTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

class BladeForces : public ::testing::Test {
protected:
    void SetUp() override { blade = MakeLoadedBlade(); }

    // Only the named terms of the model act.
    void OnlyDrag()
    {
        model->gravity_enabled = false;
        model->antigrav_enabled = false;
        model->antigrav_drag_enabled = false;
        model->yaw_enabled = false;
        model->righting_enabled = false;
        model->wake_enabled = false;
    }

    // The force and torque on the blade in state s moving with v and w.
    void Evaluate(const qsSimState& s, const FcVector& v, const FcVector& w, const qcYoke& y)
    {
        force = {};
        torque = {};
        blade->ComputeForces(&y, s, v, w, force, torque);
    }

    float HoverHeight() const { return blade->hover_clearance + model->antigrav_ride_height; }

    ScopedPhysicsModel model;
    BladePtr blade;
    FcVector force;
    FcVector torque;
};

}  // namespace

TEST_F(BladeForces, StraightFlightFeelsOnlyTheForwardDrag)
{
    OnlyDrag();
    struct Case {
        const char* what;
        float speed;       // along the nose
        float heading;     // of the blade
        float speed_stat;
        float brake;
        float expected;    // the force along the nose
    } cases[] = {
        {"100 forwards", 100.0f, 0.0f, 1.0f, 0.0f, -0.3f * 0.4f * std::pow(100.0f, 1.65f)},
        {"100 forwards, heading east", 100.0f, 1.5707964f, 1.0f, 0.0f, -0.3f * 0.4f * std::pow(100.0f, 1.65f)},
        {"300 forwards, speed stat 2", 300.0f, 0.0f, 2.0f, 0.0f, -0.3f * 0.4f * std::pow(300.0f, 1.65f) / 2.0f},
        {"300 forwards, braking", 300.0f, 0.0f, 1.0f, 1.0f, -0.3f * 0.4f * std::pow(300.0f, 1.9f)},
        {"100 backwards", -100.0f, 0.0f, 1.0f, 0.0f, 0.3f * 20.0f * std::pow(100.0f, 1.65f)},
    };
    for (const Case& c : cases) {
        blade->speed_stat = c.speed_stat;
        qsSimState s;
        s.orientation = Heading(c.heading);
        s.brake = c.brake;
        const FcVector nose{std::sin(c.heading), 0.0f, std::cos(c.heading)};
        Evaluate(s, nose * c.speed, {}, MakeYoke(0.0f));
        EXPECT_NEAR(force.Dot(nose), c.expected, std::fabs(c.expected) * 1e-5f) << c.what;
        EXPECT_NEAR((force - nose * force.Dot(nose)).Length(), 0.0f, std::fabs(c.expected) * 1e-5f) << c.what;
        EXPECT_EQ(torque, FcVector{}) << c.what;
    }
}

TEST_F(BladeForces, ABladeAtRestHoversAndFallsButFeelsNoThrustOrDrag)
{
    qsSimState s;
    s.ground_distance = 0.75f * HoverHeight();
    Evaluate(s, {}, {}, MakeYoke(0.0f));
    // Spring at a quarter compression against the weight of a blade of 40.
    EXPECT_NEAR(force.x, 0.0f, 1e-3f);
    EXPECT_NEAR(force.y, 0.25f * 2373.0f * 40.0f - 200.0f * 40.0f, 1e-1f);
    EXPECT_NEAR(force.z, 0.0f, 1e-3f);
    EXPECT_EQ(torque, FcVector{});

    // The spring stops growing at half the hover height.
    s.ground_distance = 0.0f;
    Evaluate(s, {}, {}, MakeYoke(0.0f));
    EXPECT_NEAR(force.y, 0.5f * 2373.0f * 40.0f - 200.0f * 40.0f, 1e-1f);
    // Above the hover height only gravity pulls.
    s.ground_distance = HoverHeight() + 1.0f;
    Evaluate(s, {}, {}, MakeYoke(0.0f));
    EXPECT_NEAR(force.y, -8000.0f, 1e-2f);
}

TEST_F(BladeForces, AHeldBladeOrOneWithoutControlGetsNoThrustSteeringOrRighting)
{
    qsSimState s;
    s.ground_distance = HoverHeight(); // no spring
    s.rpm = 0.5f;
    s.throttle = 1.0f;
    s.steer = 1.0f;
    s.orientation = {0.9961947f, 0.0f, 0.0f, 0.0871557f}; // rolled by 10 degrees
    const qcYoke y = MakeYoke(1.0f, 0.0f, 1.0f);
    FcVector nose;
    FcQuaternion::RotateVector(nose, {0, 0, 1}, s.orientation);

    Evaluate(s, {}, {}, y);
    // Thrust: low gear at half revs, full throttle.
    const float thrust = (3.4f + (0.5f - 1.0f / 3.0f) * 3.0f * (2.1f - 3.4f)) * 1500.0f;
    EXPECT_NEAR(force.Dot(nose), thrust, 1.0f);
    EXPECT_GT(std::fabs(torque.y), 1.0f);
    EXPECT_GT(std::fabs(torque.z), 1.0f); // righting the roll

    struct Case {
        const char* what;
        u32 flags;
        float control_loss;
    } cases[] = {{"held", qcBladeSim::kHeld, 0.0f}, {"without control", 0, 0.3f}};
    for (const Case& c : cases) {
        blade->state_flags = c.flags;
        blade->control_loss_time = c.control_loss;
        Evaluate(s, {}, {}, y);
        EXPECT_NEAR(force.x, 0.0f, 1e-2f) << c.what;
        EXPECT_NEAR(force.y, -8000.0f, 1e-2f) << c.what;
        EXPECT_NEAR(force.z, 0.0f, 1e-2f) << c.what;
        EXPECT_EQ(torque, FcVector{}) << c.what;
        // It still feels drag when moving.
        Evaluate(s, {0, 0, 100}, {}, y);
        EXPECT_LT(force.z, -100.0f) << c.what;
    }

    // A boost pushes on top of the thrust, unscaled by the statistics.
    blade->state_flags = 0;
    blade->control_loss_time = 0.0f;
    blade->thrust_stat = 2.0f;
    blade->power_move = qcBladeSim::kPowerBoost;
    Evaluate(s, {}, {}, y);
    EXPECT_NEAR(force.Dot(nose), 2.0f * thrust + 6000.0f, 1.0f);
}

TEST_F(BladeForces, AgainstAWallOnlySteeringAwayFromItTurnsTheBlade)
{
    OnlyDrag();
    model->yaw_enabled = true;
    blade->wall_contact_time = 0.1f;
    blade->wall_side = 1.0f;
    struct Case {
        const char* what;
        float steer;
        bool turns;
    } cases[] = {
        {"into the wall", 0.5f, false},
        {"barely steering", -0.04f, false},
        {"away from the wall", -0.5f, true},
    };
    for (const Case& c : cases) {
        qsSimState s;
        s.steer = c.steer;
        Evaluate(s, {}, {}, MakeYoke(0.0f, 0.0f, c.steer));
        EXPECT_EQ(torque.y != 0.0f, c.turns) << c.what;
    }
    // Without the contact, steering into that side turns it too.
    blade->wall_contact_time = 0.0f;
    qsSimState s;
    s.steer = 0.5f;
    Evaluate(s, {}, {}, MakeYoke(0.0f, 0.0f, 0.5f));
    EXPECT_NE(torque.y, 0.0f);
}

TEST_F(BladeForces, ADyingBladeReachesOnlyPartOfItsYawRate)
{
    OnlyDrag();
    model->yaw_enabled = true;
    qsSimState s;
    s.steer = 1.0f;
    s.steer_wander = -0.4f;
    Evaluate(s, {}, {}, MakeYoke(0.0f, 0.0f, 1.0f));
    const float healthy = torque.y;
    // The servo: strength x Iyy x target rate at full steer, with Iyy =
    // 52 x 40 / 12 for the blade of mass 40: 40 x 173.33 x 100 degrees a
    // second in radians.
    EXPECT_NEAR(blade->inertia.m11, 173.3333f, 1e-3f);
    EXPECT_NEAR(healthy, 12100.95f, 1e-1f);
    blade->damage = 1.0f;
    blade->explode_delay = 2.0f;
    Evaluate(s, {}, {}, MakeYoke(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(torque.y / healthy, 0.9f, 1e-5f);
}

TEST_F(BladeForces, GravityLeansTowardsTheWorldsDownOnlyPartly)
{
    OnlyDrag();
    model->gravity_enabled = true;
    qsSimState s;
    // On a banked surface whose up leans 30 degrees towards +x.
    s.up_direction = {0.5f, 0.8660254f, 0.0f};
    Evaluate(s, {}, {}, MakeYoke(0.0f));
    // The weight 200 x 40 along three quarters of the surface's up and one
    // of the world's: (0.375, 0.8995, 0) made a unit vector.
    ExpectVectorNear(force, {-3078.32f, -7384.03f, 0.0f}, 1e-2f);
}

TEST(FcRememberedAcos, AnswersAsAcosWhetherTheArgumentRepeatsOrChanges)
{
    // Repeats, a change, zeros of either sign, the ends of the range and
    // values beyond them (not a number).
    const float arguments[] = {0.5f, 0.5f, 0.25f, 0.5f, 0.0f, -0.0f, -0.0f, 1.0f, 1.0f, -1.0f, 1.5f, 1.5f, 0.5f};
    FcRememberedAcos acos;
    for (float x : arguments) {
        const float expected = std::acos(x);
        const float answer = acos(x);
        EXPECT_EQ(std::bit_cast<u32>(answer), std::bit_cast<u32>(expected)) << "acos " << x;
    }
}
