/*
 * Checks blade simulations by setting their public fields, stepping them and reading the fields
 * back. A test typically makes a blade, puts it somewhere with PlaceBlade, sets its yoke, flags or
 * timers, and calls Update with a sixtieth of a second. Update carries timers, stages and flags
 * from one step to the next, so the loops depend on the order of their steps. The skid and control
 * tests use IntegrateSubSteps instead, which takes one state and fills another, so a single rate
 * can be worked out by hand. The fixture has to install the physics model and the scripted drivers
 * before a blade is made.
 */
#include "sim/blade/qcBladeSim.h"

#include "core/object/FcModuleRegistry.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "sim/state/qsBladeState.h"
#include "tests/sim/BladeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// At this length dt times 48 is 0.8, for which SubStepCount gives its minimum of one.
const qsSimFrame kFrame60 = qsSimFrame::FromSeconds(1.0f / 60.0f);

class BladeSim : public ::testing::Test {
protected:
    // A fixed seed makes whatever draws on the shared generator repeat from run to run.
    void SetUp() override { SeedSharedRandom(1234); }

    // Fixture members are built before the test body runs and destroyed after it, so model and
    // drivers outlive the blades local to a test.
    ScopedPhysicsModel model;
    ScopedScriptedDrivers drivers;
};

// The nose is the blade's local +z axis turned into the world; with an identity orientation it is
// {0, 0, 1}.
FcVector Nose(const qcBladeSim& blade)
{
    FcVector f;
    FcQuaternion::RotateVector(f, {0, 0, 1}, blade.orientation);
    return f;
}

}  // namespace

TEST_F(BladeSim, RegistersSixStatisticsAndConstructsAsTheCatalogueExpects)
{
    const char* const names[] = {"speed_stat", "armour_stat", "weight_stat", "thrust_stat", "handling_stat",
                                 "skid_stat"};
    // The fields form a linked list, walked here in step with the names. A changed order fails on
    // a name, and an extra field fails on the null check after the loop.
    const FcFieldDescriptor* f = qcBladeSim::GetStaticClass()->GetFields();
    for (const char* name : names) {
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->GetName(), name);
        EXPECT_STREQ(f->TypeName(), "FtFloat32");
        f = f->GetNext();
    }
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(qcBladeSim::GetStaticClass()->GetParent(), qiRigidBodySim::GetStaticClass());

    BladePtr blade(qcBladeSim::Create());
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->mass, 40.0f);
    EXPECT_EQ(blade->inverse_mass, 1.0f / 40.0f);
    // The figures are those of a solid box 4 wide, 2 high and 6 long, with mass / 12 times the
    // squares of the two sides across the axis: 4 + 36 = 40 about x, 16 + 36 = 52 about y and 16 +
    // 4 = 20 about z.
    EXPECT_FLOAT_EQ(blade->inertia.m00, 40.0f * 40.0f / 12.0f);
    EXPECT_FLOAT_EQ(blade->inertia.m11, 52.0f * 40.0f / 12.0f);
    EXPECT_FLOAT_EQ(blade->inertia.m22, 20.0f * 40.0f / 12.0f);
    EXPECT_FLOAT_EQ(blade->inverse_inertia.m11, 12.0f / (52.0f * 40.0f));
    // Only the range is checked, as the constructor gives no one fixed drop time.
    EXPECT_GE(blade->drop_timer, 2.0f);
    EXPECT_LE(blade->drop_timer, 3.0f);
    EXPECT_EQ(blade->drop_stage, 1u);
    EXPECT_TRUE(blade->held_last_step);
    EXPECT_EQ(blade->race_position, 1u);
    EXPECT_EQ(blade->catchup_factor, 1.0f);
    EXPECT_EQ(blade->wall_direction, (FcVector{0, 0, 1}));
    ASSERT_NE(blade->ai_driver, nullptr); // made by the installed factory

    // A mass of zero must give zero inverses instead of dividing by zero, which would put
    // infinities into the motion.
    blade->SetMass(0.0f);
    EXPECT_EQ(blade->inverse_mass, 0.0f);
    EXPECT_EQ(blade->inverse_inertia.m00, 0.0f);
    EXPECT_EQ(blade->inverse_inertia.m22, 0.0f);
}

TEST_F(BladeSim, WithoutAnAIDriverMakerABladeHasNoDriverAndStillSteps)
{
    const qtBladeControllerFactory installed = BladeAIDriverFactory;
    // The maker is a global that the blade uses while it is being made, so it is null just for
    // that call and put back at once for whatever runs next.
    BladeAIDriverFactory = nullptr;
    BladePtr blade = MakeLoadedBlade();
    BladeAIDriverFactory = installed;
    EXPECT_EQ(blade->ai_driver, nullptr);
    // Both flags ask for a driver that is not there, so Update has to cope with the null pointer.
    blade->ai_flags = qcBladeSim::kAIThinks | qcBladeSim::kAIDrives;
    blade->Update(kFrame60, false);
    EXPECT_TRUE(IsFiniteVector(blade->position));
}

TEST_F(BladeSim, PostLoadPutsThePadsAtTheRearCornersAndTheNose)
{
    BladePtr blade = MakeLoadedBlade();
    // The default hull: x ±2.8168, y -2.0348..0.0953541, z -3.47..3.5105.
    EXPECT_FLOAT_EQ(blade->hover_clearance, 1.1f * 2.0348f);
    // With this hull dx is 5.6336, dz is 6.9805 and the middle cz is 0.02025. The pads therefore
    // lie at x = -1.1267 and 1.1267 with z = -2.2484, and at x = 0 with z = 2.2889.
    const float dx = 2.0f * 2.8168f;
    const float dz = 3.5105f + 3.47f;
    const float cz = (3.5105f - 3.47f) * 0.5f;
    ExpectVectorNear(blade->hover_points[0].position, {-0.2f * dx, 0.0f, cz - 0.325f * dz}, 1e-5f);
    ExpectVectorNear(blade->hover_points[1].position, {0.2f * dx, 0.0f, cz - 0.325f * dz}, 1e-5f);
    ExpectVectorNear(blade->hover_points[2].position, {0.0f, 0.0f, cz + 0.325f * dz}, 1e-5f);
}

TEST_F(BladeSim, UpdateHoldsTheStatisticsToTheirLimits)
{
    // Finite values go to the nearest limit, so 2.0 for handling becomes 1.25 and 0.1 becomes 0.5,
    // while a skid of 5.0 is left alone. NaN and infinity fall back to the neutral 1.0, so an
    // infinite speed does not end at the upper limit of 2.0.
    struct Case {
        float qcBladeSim::*stat;
        float given;
        float used;
    } cases[] = {
        {&qcBladeSim::handling_stat, 2.0f, 1.25f}, {&qcBladeSim::handling_stat, 0.1f, 0.5f},
        {&qcBladeSim::skid_stat, 5.0f, 5.0f},      {&qcBladeSim::speed_stat, 3.0f, 2.0f},
        {&qcBladeSim::armour_stat, 0.2f, 0.5f},    {&qcBladeSim::thrust_stat, 1.5f, 1.5f},
        {&qcBladeSim::weight_stat, kNaN, 1.0f},    {&qcBladeSim::speed_stat, kInf, 1.0f},
    };
    for (const Case& c : cases) {
        BladePtr blade = MakeLoadedBlade();
        blade.get()->*c.stat = c.given;
        blade->Update(kFrame60, false);
        EXPECT_EQ(blade.get()->*c.stat, c.used) << c.given;
    }
    // The weight statistic scales the mass of 40 during Update: 1.5 x 40 = 60.
    BladePtr heavy = MakeLoadedBlade();
    heavy->weight_stat = 1.5f;
    heavy->Update(kFrame60, false);
    EXPECT_EQ(heavy->mass, 60.0f);
}

TEST(BladeSubSteps, CountIsTheIntegerPartOfDtTimes48AtLeastOne)
{
    // 0.1 x 48 = 4.8 gives 4 and 0.02 x 48 = 0.96 would give 0, so it is raised to 1. Zero,
    // negative and NaN times also give 1. An infinite time is cut to 480 steps, as many as 10
    // seconds give, so that the step loop stays finite.
    struct Case {
        float dt;
        u32 steps;
    } cases[] = {
        {0.02f, 1}, {0.0417f, 2}, {0.1f, 4}, {1.0f / 60.0f, 1}, {1.0f / 48.0f, 1}, {0.0f, 1}, {-1.0f, 1},
        {kNaN, 1},  {kInf, 480},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qcBladeSim::SubStepCount(c.dt), c.steps) << c.dt;
    }
}

TEST_F(BladeSim, SetStateTakesTheBladeWordsAndRefusesNumbersThatAreNot)
{
    BladePtr blade = MakeLoadedBlade();
    qsSimState s;
    s.rpm = 0.5f;
    s.high_gear = true;
    s.throttle = 0.25f;
    // Each bad value has its own replacement: 0 for the controls, a zero wake force, straight up
    // for the up direction and 20 for the ground distance. One NaN component replaces the whole
    // vector, and an infinite skid becomes 0 and not full skid.
    s.brake = kNaN;
    s.skid = kInf;
    s.steer = -0.5f;
    s.steer_wander = kNaN;
    s.wake_force = {kNaN, 0, 0};
    s.up_direction = {0, kNaN, 0};
    s.surface_normal = {0, 0, 1};
    s.ground_distance = kNaN;
    s.linear_momentum = {400, 0, 0}; // 10 units per second for a mass of 40
    blade->SetState(s);
    EXPECT_EQ(blade->rpm, 0.5f);
    EXPECT_TRUE(blade->high_gear);
    EXPECT_EQ(blade->throttle, 0.25f);
    EXPECT_EQ(blade->brake, 0.0f);
    EXPECT_EQ(blade->skid, 0.0f);
    EXPECT_EQ(blade->steer, -0.5f);
    EXPECT_EQ(blade->steer_wander, 0.0f);
    EXPECT_EQ(blade->wake_force, FcVector{});
    EXPECT_EQ(blade->up_direction, (FcVector{0, 1, 0}));
    EXPECT_EQ(blade->surface_normal, (FcVector{0, 0, 1}));
    EXPECT_EQ(blade->ground_distance, 20.0f);
    EXPECT_EQ(blade->velocity, (FcVector{10, 0, 0}));

    // The way back must give the momentum as it was set, although the blade also keeps the
    // velocity worked out from it.
    qsSimState back;
    blade->GetState(back);
    EXPECT_EQ(back.rpm, 0.5f);
    EXPECT_EQ(back.steer, -0.5f);
    EXPECT_EQ(back.surface_normal, (FcVector{0, 0, 1}));
    EXPECT_EQ(back.linear_momentum, (FcVector{400, 0, 0}));

    // The velocity limit applies to the blade's mass: 2500 units per second.
    s.linear_momentum = {0, 0, 2500.0f * 40.0f};
    blade->SetState(s);
    EXPECT_EQ(blade->velocity.z, 2500.0f);
    // The limit itself is still accepted. Just beyond it the motion is dropped to zero and not cut
    // down to 2500, and velocity and momentum must be cleared together so that they keep agreeing.
    s.linear_momentum = {0, 0, 2500.5f * 40.0f};
    blade->SetState(s);
    EXPECT_EQ(blade->velocity, FcVector{});
    EXPECT_EQ(blade->linear_momentum, FcVector{});
}

TEST_F(BladeSim, ControlsThatAreNotNumbersDoNotSpreadIntoTheMotion)
{
    BladePtr blade = MakeLoadedBlade();
    PlaceBlade(*blade, {0, 5, 0}, {}, {0, 0, 100}, 5.0f);
    // The same blade goes through all three values without being placed again, so harm left behind
    // by one of them would still show in the next round.
    for (float bad : {kNaN, kInf, -kInf}) {
        blade->yoke.throttle.value = bad;
        blade->yoke.brake.value = bad;
        blade->yoke.steer.value = bad;
        for (int i = 0; i < 30; ++i) {
            blade->Update(kFrame60, false);
        }
        EXPECT_TRUE(IsFiniteVector(blade->position)) << bad;
        EXPECT_TRUE(IsFiniteQuaternion(blade->orientation)) << bad;
        EXPECT_TRUE(std::isfinite(blade->throttle) && std::isfinite(blade->steer) && std::isfinite(blade->brake));
        EXPECT_LE(blade->throttle, 1.0f);
        EXPECT_LE(std::fabs(blade->steer), 1.0f);
    }
    // An infinite throttle counts as full throttle, as an input device gives it.
    EXPECT_EQ(ThrottleControl(MakeYoke(kInf)), 1.0f);
    // NaN counts as no throttle, while a finite value out of range is held to the nearest end: a
    // steer of -7 becomes -1.
    EXPECT_EQ(ThrottleControl(MakeYoke(kNaN)), 0.0f);
    EXPECT_EQ(SteerControl(MakeYoke(0, 0, -7.0f)), -1.0f);
}

TEST_F(BladeSim, RespawnSendsTheBladeAlongItsNoseAt450MphInLowGearWithoutPower)
{
    BladePtr blade = MakeLoadedBlade();
    // Placed without any velocity, so the speed found afterwards comes wholly from Respawn. The
    // fields below are given non-default values first, since a reset of something already zero
    // would prove nothing.
    PlaceBlade(*blade, {0, 0, 0}, Heading(0.5f), {}, 5.0f);
    blade->high_gear = true;
    blade->damage = 1.0f;
    blade->eliminated = true;
    blade->state_flags = qcBladeSim::kDestroyed | qcBladeSim::kEliminated;
    blade->power_uses = 2;
    blade->power_move = qcBladeSim::kPowerBoost;
    blade->power_level = 0.5f;
    blade->power_move_time = 0.1f;
    blade->ram_window = 0.2f;
    blade->charge_time = 3.0f;
    blade->Respawn();
    const float speed = 450.0f * 0.44444445f; // 200 units per second
    ExpectVectorNear(blade->velocity, Nose(*blade) * speed, 1e-3f);
    // 200 units per second times the mass of 40 is a momentum of 8000, so its tolerance is wider
    // than that of the velocity.
    ExpectVectorNear(blade->linear_momentum, Nose(*blade) * (speed * 40.0f), 1e-1f);
    EXPECT_NEAR(blade->velocity.Length(), 200.0f, 1e-3f);
    EXPECT_FALSE(blade->high_gear);
    EXPECT_EQ(blade->damage, 0.0f);
    EXPECT_FALSE(blade->eliminated);
    EXPECT_EQ(blade->state_flags, qcBladeSim::kEliminated); // destroyed cleared; still counted as eliminated
    EXPECT_EQ(blade->power_uses, 0u);
    EXPECT_EQ(blade->power_move, 0u);
    EXPECT_EQ(blade->power_level, 0.0f);
    EXPECT_EQ(blade->power_move_time, 0.0f);
    EXPECT_EQ(blade->ram_window, 0.0f);
    EXPECT_EQ(blade->charge_time, 0.0f);
}

TEST_F(BladeSim, AFatallyDamagedAIBladeExplodesTumblesIsDestroyedFrozenAndRespawns)
{
    BladePtr blade = MakeLoadedBlade();
    PlaceBlade(*blade, {0, 5, 0}, {}, {0, 0, 100}, 5.0f);
    blade->damage = 1.0f; // a blade without a human player explodes at once
    blade->Update(kFrame60, false);
    // Equality with the single flag also shows that the blade is not yet destroyed in the step in
    // which it starts to explode.
    EXPECT_EQ(blade->state_flags, qcBladeSim::kExploding);
    EXPECT_EQ(blade->control_loss_time, 1.0f);
    EXPECT_EQ(blade->explosion_time, 3.0f);
    EXPECT_EQ(blade->pending_event, 3u);

    // Tumbling for the pre-explosion time, then destroyed and frozen until
    // the explosion has run its length, then back at respawn speed.
    int steps = 0;
    int destroyedAt = -1;
    FcVector frozen;
    // The limit of 400 steps, over twice the 180 expected, ends the loop if the blade never comes
    // back.
    while ((blade->state_flags & (qcBladeSim::kExploding | qcBladeSim::kDestroyed)) != 0 && steps < 400) {
        blade->Update(kFrame60, false);
        ++steps;
        if ((blade->state_flags & qcBladeSim::kDestroyed) != 0) {
            if (destroyedAt < 0) {
                destroyedAt = steps;
                EXPECT_EQ(blade->linear_momentum, FcVector{});
                EXPECT_EQ(blade->angular_momentum, FcVector{});
                frozen = blade->position;
            } else {
                // Compared exactly, since a frozen blade must not drift at all. The step that
                // respawns it clears the flag and so skips this check.
                ASSERT_EQ(blade->position, frozen) << steps;
            }
        }
    }
    // The control loss of 1 second is 60 steps and the explosion of 3 seconds is 180, both counted
    // from the step that set them. One step of slack covers rounding while the timers run down.
    EXPECT_NEAR(destroyedAt, 60, 1);
    EXPECT_NEAR(steps, 180, 1);
    EXPECT_EQ(blade->state_flags, 0u);
    EXPECT_EQ(blade->damage, 0.0f);
    EXPECT_NEAR(blade->velocity.Length(), 200.0f, 1e-2f);
}

TEST_F(BladeSim, GetBladeStateReportsTheEventOnlyOnce)
{
    BladePtr blade = MakeLoadedBlade();
    PlaceBlade(*blade, {1, 2, 3}, Heading(0.25f), {0, 0, 50}, 5.0f);
    blade->throttle = 0.5f;
    blade->brake = 0.25f;
    blade->steer = -0.5f;
    blade->rpm = 0.75f;
    blade->wake_strength = 0.3f;
    blade->damage = 0.4f;
    blade->power_level = 0.6f;
    blade->power_uses = 2;
    blade->yoke.gesture = 3;
    blade->state_flags = qcBladeSim::kHeld;
    // The event and its time are handed over by reading: the first GetBladeState reports them and
    // clears them, so a second caller in the same step would get nothing.
    blade->pending_event = 2;
    blade->event_time = 12.5f;
    blade->pending_collision.count = 1;
    blade->pending_collision.collisions[0].type = 4;

    qsBladeState state;
    blade->GetBladeState(state);
    EXPECT_EQ(state.position, (FcVector{1, 2, 3}));
    EXPECT_EQ(state.orientation, blade->orientation);
    EXPECT_EQ(state.velocity, (FcVector{0, 0, 50}));
    EXPECT_EQ(state.throttle, 0.5f);
    EXPECT_EQ(state.brakes, 0.25f);
    EXPECT_EQ(state.steer, -0.5f);
    EXPECT_EQ(state.rpm, 0.75f);
    // This is not a stored field but worked out from the gear and revs, here low gear at 0.75 with
    // a factor of 1.01.
    EXPECT_EQ(state.change_gear, qcBladeSim::ShouldChangeGear(false, 0.75f, 1.01f));
    EXPECT_EQ(state.slipstream_edge, 0.0f);
    EXPECT_EQ(state.slipstream, 0.3f);
    EXPECT_EQ(state.damage, 0.4f);
    EXPECT_EQ(state.power_level, 0.6f);
    EXPECT_EQ(state.power_uses, 2u);
    EXPECT_EQ(state.gesture, 3u);
    EXPECT_EQ(state.collisions.count, 1u);
    EXPECT_EQ(state.collisions.collisions[0].type, 4u);
    EXPECT_EQ(state.flags.bits, qcBladeSim::kHeld);
    EXPECT_EQ(state.accurate_event_timestamp, 12.5f);

    qsBladeState again;
    blade->GetBladeState(again);
    EXPECT_EQ(again.accurate_event_timestamp, 0.0f);
    EXPECT_EQ(blade->pending_event, 0u);
}

TEST_F(BladeSim, ACopyHasItsOwnDriverNoPlayerAndTheSourceHull)
{
    BladePtr blade = MakeLoadedBlade();
    blade->damage = 0.3f;
    blade->power_uses = 2;
    // One hull point is moved and the blade post-loaded again, so its hull is no longer the
    // default one. A copy that took the default hull would then differ in its points.
    blade->collision_points[0] = {-3, -1, -4};
    blade->PostLoad();
    // Counted once the source has its driver, so the copy must add exactly one and take exactly
    // one away again.
    const int liveBefore = ScriptedController::s_live;
    {
        BladePtr copy(static_cast<qcBladeSim*>(blade->Clone()));
        ASSERT_NE(copy, nullptr);
        // Both answer as blades to the wakes, as to the class test.
        EXPECT_TRUE(blade->IsBlade());
        EXPECT_TRUE(copy->IsBlade());
        EXPECT_TRUE(copy->IsA(qcBladeSim::GetStaticClass()));
        EXPECT_EQ(ScriptedController::s_live, liveBefore + 1);
        ASSERT_NE(copy->ai_driver, nullptr);
        EXPECT_NE(copy->ai_driver, blade->ai_driver);
        EXPECT_EQ(copy->player, nullptr);
        EXPECT_EQ(copy->damage, 0.3f);
        EXPECT_EQ(copy->power_uses, 2u);
        ASSERT_EQ(copy->collision_points.count, 8u);
        // Different arrays with equal contents: a shared array would let a change to one blade's
        // hull reach the other.
        EXPECT_NE(copy->collision_points.items, blade->collision_points.items);
        EXPECT_EQ(copy->collision_points[0], (FcVector{-3, -1, -4}));
        EXPECT_EQ(copy->hover_clearance, blade->hover_clearance);
        EXPECT_EQ(copy->hover_points[2].position, blade->hover_points[2].position);
        EXPECT_EQ(copy->bounds, blade->bounds);
    }
    // The copy released its own driver, not the source's.
    EXPECT_EQ(ScriptedController::s_live, liveBefore);
    // The source's driver is used after the copy has gone; had the two shared it, it would have
    // been destroyed with the copy.
    blade->ai_flags = qcBladeSim::kAIThinks;
    blade->Update(kFrame60, false);
    EXPECT_EQ(DriverOf(*blade)->thinks, 1u);
}

TEST_F(BladeSim, TheAIDriverThinksAndDrivesOnlyWhenTheFlagsSaySo)
{
    BladePtr blade = MakeLoadedBlade();
    PlaceBlade(*blade, {0, 5, 0}, {}, {}, 5.0f);
    ScriptedController* driver = DriverOf(*blade);
    // The script asks for full throttle and the yoke for a quarter, so the throttle value tells
    // which of them is driving.
    driver->SetScript([](qcBladeSim&, qcYoke& y) { y.throttle.value = 1.0f; });
    blade->yoke = MakeYoke(0.25f);

    blade->Update(kFrame60, false);
    EXPECT_EQ(driver->thinks, 0u);
    blade->ai_flags = qcBladeSim::kAIThinks;
    blade->Update(kFrame60, false);
    EXPECT_EQ(driver->thinks, 1u);
    EXPECT_EQ(blade->yoke.throttle.value, 0.25f); // thinks, but the player still drives
    blade->ai_flags = qcBladeSim::kAIThinks | qcBladeSim::kAIDrives;
    blade->Update(kFrame60, false);
    EXPECT_EQ(blade->yoke.throttle.value, 1.0f);
    // A held blade is not thought for.
    blade->state_flags = qcBladeSim::kHeld;
    blade->Update(kFrame60, false);
    // The count is two from the two earlier steps with the think flag set. The held step adds
    // none, although both AI flags are still on.
    EXPECT_EQ(driver->thinks, 2u);
}

TEST_F(BladeSim, AHeldBladeStaysPutWhileItDropsOntoTheTrack)
{
    BladePtr blade(qcBladeSim::Create());
    blade->PostLoad();
    blade->state_flags = qcBladeSim::kHeld;
    // Half a second is 30 steps, inside the limit of 40 in the loop below. The 2 to 3 seconds set
    // at construction would take 120 to 180.
    blade->drop_timer = 0.5f;
    PlaceBlade(*blade, {10, 12, -4}, Heading(0.3f), {}, 12.0f);
    const FcVector nose = Nose(*blade);

    // Stage 1: waiting at the grid height.
    blade->Update(kFrame60, false);
    EXPECT_EQ(blade->position, (FcVector{10, 12, -4}));
    for (int i = 0; i < 40 && blade->drop_stage == 1; ++i) {
        blade->Update(kFrame60, false);
        // The height is compared exactly, also in the step that moves the blade on to stage 2, so
        // the fall must not begin before the stage has changed.
        ASSERT_EQ(blade->position.y, 12.0f);
    }
    EXPECT_EQ(blade->drop_stage, 2u);
    // Stages 2 and 3: the height changes, x and z never, and the nose keeps
    // its heading through the wobble.
    for (int i = 0; i < 240; ++i) {
        blade->Update(kFrame60, false);
        ASSERT_EQ(blade->position.x, 10.0f);
        ASSERT_EQ(blade->position.z, -4.0f);
        ExpectVectorNear(Nose(*blade), nose, 1e-3f);
    }
    EXPECT_EQ(blade->drop_stage, 3u);
    EXPECT_TRUE(blade->held_last_step);
    EXPECT_EQ(blade->power_move, 0u);
}

TEST_F(BladeSim, RevvingOnTheGridChargesAPowerStartThatTheReleaseTurnsIntoABoost)
{
    BladePtr blade(qcBladeSim::Create());
    blade->PostLoad();
    blade->state_flags = qcBladeSim::kHeld;
    // Setting the last stage directly skips the wait and the drop, leaving the blade held on the
    // grid with just the charging to watch.
    blade->drop_stage = 3;
    PlaceBlade(*blade, {0, 5, 0}, {}, {}, 5.0f);

    // Flooring it: the revs reach the limiter and the charge is lost.
    blade->yoke = MakeYoke(1.0f);
    for (int i = 0; i < 120; ++i) {
        blade->Update(kFrame60, false);
    }
    EXPECT_EQ(blade->rpm, 1.0f);
    EXPECT_EQ(blade->power_level, 0.0f);
    EXPECT_EQ(blade->power_uses, 0u);

    // Feathering the throttle holds the revs in the band below the limiter.
    for (int i = 0; i < 600 && blade->power_uses == 0; ++i) {
        // The throttle is let go above 0.9 and opened a little below it, which keeps the revs
        // swinging about that point. The loop stops as soon as a use is stored, or after 600
        // steps, which is 10 seconds.
        blade->yoke = MakeYoke(blade->rpm > 0.9f ? 0.0f : 0.3f);
        blade->Update(kFrame60, false);
    }
    EXPECT_EQ(blade->power_uses, 1u);
    blade->yoke = MakeYoke(0.0f);
    blade->Update(kFrame60, false);
    EXPECT_EQ(blade->rpm, 1.0f); // a stored use holds the revs and the level at full
    EXPECT_EQ(blade->power_level, 1.0f);

    // The release shows as a change: the held flag is now clear while held_last_step is still set
    // from the step before. That single step spends the stored use, so uses and level return to
    // zero as the boost starts.
    blade->state_flags = 0;
    blade->Update(kFrame60, false);
    EXPECT_FALSE(blade->held_last_step);
    EXPECT_EQ(blade->power_move, qcBladeSim::kPowerBoost);
    EXPECT_EQ(blade->power_move_time, model->power_start_time);
    EXPECT_EQ(blade->power_uses, 0u);
    EXPECT_EQ(blade->power_level, 0.0f);
    EXPECT_EQ(blade->pending_event, 2u);
}

TEST(BladeGears, ShiftWhenTheOtherGearPullsHarder)
{
    // This suite has no fixture to install the physics model, so the test makes its own.
    ScopedPhysicsModel model;
    struct Case {
        bool high;
        float rpm;
        float factor;
        bool change;
    } cases[] = {
        // Low gear: high(0.75 r) against low(r) x factor.
        {false, 0.5f, 1.1f, false},
        {false, 0.9f, 1.1f, false},
        {false, 0.95f, 1.1f, true},
        {false, 1.0f, 1.1f, true},
        {false, 1.0f, 1.3f, false}, // 1.8125 against 1.82
        // High gear: low(1.33 r) against high(r) x factor.
        {true, 0.7f, 1.1f, false},
        {true, 0.5f, 1.1f, true},
        {true, 0.1f, 1.01f, true},
    };
    // The factor is a margin in favour of the present gear, which keeps the blade from shifting
    // back and forth where the two pull alike. In low gear at full revs the pull is 1.4: times 1.1
    // that is 1.54, less than the 1.8125 of high gear, so it shifts; times 1.3 it is 1.82 and it
    // stays.
    for (const Case& c : cases) {
        EXPECT_EQ(qcBladeSim::ShouldChangeGear(c.high, c.rpm, c.factor), c.change)
            << c.high << " " << c.rpm << " " << c.factor;
    }
}

TEST_F(BladeSim, SkidNeedsMotionAndCountsMovingBackwardsAsNinetyDegrees)
{
    BladePtr blade = MakeLoadedBlade();
    qsSimState in;
    in.skid = 0.5f;
    qsSimState out;
    const qcYoke y = MakeYoke(0.0f);
    blade->IntegrateSubSteps(y, in, out, 0.02f, false);
    // The skid of 0.5 given in the input is dropped at once and not worn down at a rate.
    EXPECT_EQ(out.skid, 0.0f); // standing still

    // Backwards at 100 units per second (225 mph, inside the skid speeds).
    in.skid = 0.0f;
    in.linear_momentum = {0, 0, -100.0f * 40.0f};
    blade->IntegrateSubSteps(y, in, out, 0.02f, false);
    // The skid speeds run from 62 to 311 mph, so 225 mph gives 163 / 249, about 0.655. One step of
    // 0.02 s at full skid angle then gives about 0.0131.
    const float scale = (225.0f - 62.0f) / (311.0f - 62.0f);
    EXPECT_NEAR(out.skid, 1.0f * 0.02f * scale, 1e-5f);

    // Straight ahead it recovers.
    in.skid = 0.5f;
    in.linear_momentum = {0, 0, 100.0f * 40.0f};
    blade->IntegrateSubSteps(y, in, out, 0.02f, false);
    // The scale applies to the whole result and not just to the change: 0.5 less 0.08 is 0.42, and
    // times 0.655 that is about 0.275.
    EXPECT_NEAR(out.skid, (0.5f - 4.0f * 0.02f) * scale, 1e-5f);

    // An AI-driven blade never skids.
    blade->ai_flags = qcBladeSim::kAIDrives;
    in.linear_momentum = {0, 0, -100.0f * 40.0f};
    blade->IntegrateSubSteps(y, in, out, 0.02f, false);
    // The motion is the one that made the skid grow above, so the zero comes from the AI flag
    // alone.
    EXPECT_EQ(out.skid, 0.0f);
}

TEST_F(BladeSim, SmoothedControlsMoveAtTheirRates)
{
    BladePtr blade = MakeLoadedBlade();
    qsSimState in;
    qsSimState out;
    blade->IntegrateSubSteps(MakeYoke(1.0f, 1.0f, 1.0f), in, out, 0.1f, false);
    // In 0.1 s the throttle rises by 0.4, a rate of 4 per second, and the steer by 0.5, a rate of
    // 5 per second, while the brake already reaches its full value.
    EXPECT_FLOAT_EQ(out.throttle, 0.4f);
    EXPECT_FLOAT_EQ(out.brake, 1.0f);
    EXPECT_FLOAT_EQ(out.steer, 0.5f);
    in = out;
    blade->IntegrateSubSteps(MakeYoke(0.0f, 0.0f, 0.05f), in, out, 0.1f, false);
    // Throttle falls far more slowly than it rises: 0.4 to 0.35 in 0.1 s is 0.5 per second.
    EXPECT_FLOAT_EQ(out.throttle, 0.35f);
    EXPECT_FLOAT_EQ(out.brake, 0.0f);
    EXPECT_FLOAT_EQ(out.steer, 0.0f); // inside the dead zone
    // Outside the dead zone the steer is rescaled to the live range.
    in.steer = 0.0f;
    blade->IntegrateSubSteps(MakeYoke(0.0f, 0.0f, -0.55f), in, out, 1.0f, false);
    // These numbers fit a dead zone of 0.1: (0.55 - 0.1) / (1 - 0.1) = 0.5. A whole second is
    // allowed so that the steering rate does not hide the target.
    EXPECT_FLOAT_EQ(out.steer, -0.5f);
}

TEST_F(BladeSim, AWakePullsAFollowerTowardsItsMiddle)
{
    BladePtr source = MakeLoadedBlade();
    BladePtr follower = MakeLoadedBlade();
    // The source flies along +z at 300 units per second and has laid a trail.
    PlaceBlade(*source, {0, 5, 0}, {}, {0, 0, 300}, 5.0f);
    // A second of flight lays the trail that ComputeWakeEffect follows; the offsets below are
    // measured from where the source ends up.
    for (int i = 0; i < 60; ++i) {
        source->Update(kFrame60, false);
    }
    const FcVector s = source->position;

    // kNone means that the function reports no effect, so force and strength are not looked at.
    // With kNothingFelt it still reports one, but the pull has faded to zero at the edge or across
    // the wake.
    enum Felt { kNone, kPullLeft, kPullRight, kNothingFelt };
    struct Case {
        const char* what;
        FcVector offset;
        FcQuaternion heading;
        FcVector velocity;
        Felt felt;
    } cases[] = {
        {"behind and to the right, drifting right", {4, 0, -100}, {}, {20, 0, 300}, kPullLeft},
        {"behind and to the left, drifting left", {-4, 0, -100}, {}, {-20, 0, 300}, kPullRight},
        {"at the full width of the wake", {10, 0, -100}, {}, {20, 0, 300}, kNothingFelt},
        {"pointing across the wake", {0, 0, -100}, Heading(1.5707964f), {20, 0, 300}, kNothingFelt},
        {"beyond the widest wake", {40, 0, -100}, {}, {20, 0, 300}, kNone},
        {"beyond the wake's length", {0, 0, -600}, {}, {0, 0, 300}, kNone},
    };
    for (const Case& c : cases) {
        PlaceBlade(*follower, s + c.offset, c.heading, c.velocity, 5.0f);
        FcVector force;
        // Starts at a value no wake can give, so an effect that is reported without its strength
        // being written fails the checks below.
        float strength = -1.0f;
        const bool effect = qcBladeSim::ComputeWakeEffect(*follower, *source, force, strength);
        EXPECT_EQ(effect, c.felt != kNone) << c.what;
        switch (c.felt) {
        case kPullLeft:
        case kPullRight:
            // One comparison serves both sides: a pull to the left needs a negative x and a pull
            // to the right must not have one. The next line then rules out zero, which would pass
            // as a pull to the right.
            EXPECT_EQ(force.x < 0.0f, c.felt == kPullLeft) << c.what;
            EXPECT_NE(force.x, 0.0f) << c.what;
            EXPECT_GT(strength, 0.0f) << c.what;
            EXPECT_LE(strength, 1.0f) << c.what;
            break;
        case kNothingFelt:
            EXPECT_NEAR(force.x, 0.0f, 1e-3f) << c.what;
            EXPECT_NEAR(strength, 0.0f, 1e-6f) << c.what;
            break;
        case kNone:
            break;
        }
    }

    // A slow source lays no wake.
    source->velocity = {0, 0, 20};
    // The follower is in the middle of the trail laid at 300 units per second. It is the source's
    // present speed of 20 that has to end the wake, not a lack of trail points.
    PlaceBlade(*follower, s + FcVector{0, 0, -100}, {}, {20, 0, 300}, 5.0f);
    FcVector force;
    float strength = 0.0f;
    EXPECT_FALSE(qcBladeSim::ComputeWakeEffect(*follower, *source, force, strength));
}

TEST_F(BladeSim, TheWakeTrailAdvancesEverySixteenthOfTheWakeLengthAndFades)
{
    BladePtr blade = MakeLoadedBlade();
    PlaceBlade(*blade, {0, 5, 0}, {}, {0, 0, 300}, 5.0f);
    const float spacing = model->wake_length / 16.0f;
    u32 index = blade->wake_trail_index;
    FcVector last = blade->wake_trail[index].position;
    for (int i = 0; i < 120; ++i) {
        blade->Update(kFrame60, false);
        // The checks run just in the steps that lay a new point, which is when the newest point
        // and the blade's position must be equal.
        if (blade->wake_trail_index != index) {
            // The trail is a ring of 16 points, so after index 15 the next one overwrites index 0.
            EXPECT_EQ(blade->wake_trail_index, (index + 1) % 16);
            index = blade->wake_trail_index;
            const qsWakePoint& p = blade->wake_trail[index];
            EXPECT_EQ(p.position, blade->position);
            // The fade of 0.1 per second has already been applied once in the step that laid the
            // point: 1 - 0.1 / 60 is about 0.9983.
            EXPECT_NEAR(p.strength, 1.0f - 0.1f / 60.0f, 1e-6f);
            // The nose laid flat on the surface under the blade.
            const FcVector nose = Nose(*blade);
            // Taking away the part along the surface normal leaves the nose direction in the
            // plane. The result is not brought back to unit length, so a pitched blade leaves a
            // slightly shorter vector.
            ExpectVectorNear(p.forward, nose - p.up * p.up.Dot(nose), 1e-5f);
            EXPECT_EQ(p.up, blade->surface_normal);
            EXPECT_GT((p.position - last).Length(), spacing * 0.99f);
            last = p.position;
        }
    }
    // Without this a trail that never advanced would pass, as the checks in the loop would not
    // have run.
    EXPECT_GT(blade->wake_trail_index, 0u);
}
