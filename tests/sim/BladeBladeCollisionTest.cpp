// Two blades meeting: impulses, rams from behind, damage, the collision
// records, and the damage entry with its armour and its exemptions.
#include "sim/blade/qcBladeSim.h"

#include "tests/sim/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.14159265f;
// The closing speed at which an impact is fatal: 650 mph in world units.
constexpr float kFatalSpeed = 650.0f * 0.44444445f;

class BladeBladeCollision : public ::testing::Test {
protected:
    void SetUp() override { FcRandomGenerator::Shared().Reset(99); }

    ScopedPhysicsModel model;
    ScopedSwitches switches;
};

FcVector Momentum(const qcBladeSim& a, const qcBladeSim& b)
{
    return a.linear_momentum + b.linear_momentum;
}

}  // namespace

TEST_F(BladeBladeCollision, ImpulsesConserveMomentumPushAlongTheLineOfCentresAndDamageBothAlike)
{
    struct Case {
        const char* what;
        FcVector a_position;
        float a_heading;
        FcVector a_velocity;
        FcVector b_position;
        FcVector b_velocity;
        FcVector normal;   // the push on a, unit
        float approach;
        float amount;      // each blade's damage before armour
    } cases[] = {
        // One place: the normal becomes +z through the nudge.
        {"coincident", {3, 5, 3}, 0.0f, {0, 0, -10}, {3, 5, 3}, {}, {0, 0, 1}, 10.0f, 10.0f / kFatalSpeed},
        // Noses parallel, line of centres across them: no front or rear.
        {"side by side", {5, 5, 0}, 0.0f, {-20, 0, 0}, {0, 5, 0}, {20, 0, 0}, {1, 0, 0}, 40.0f, 40.0f / kFatalSpeed},
        // Nose to nose at the fatal speed: x = 1, three times for opposite noses.
        {"head-on", {0, 5, 6}, kPi, {0, 0, -kFatalSpeed / 2}, {0, 5, 0}, {0, 0, kFatalSpeed / 2}, {0, 0, 1},
         kFatalSpeed, 3.0f},
        // From behind with no ram window: roles only turn the normal.
        {"rear, no ram", {0, 5, 7}, 0.0f, {0, 0, 50}, {0, 5, 0}, {0, 0, 150}, {0, 0, 1}, 100.0f, 100.0f / kFatalSpeed},
        // A graze far below any damage still counts as the least amount.
        {"touch", {5, 5, 0}, 0.0f, {-0.1f, 0, 0}, {0, 5, 0}, {}, {1, 0, 0}, 0.1f, 0.01f},
    };
    for (const Case& c : cases) {
        BladePtr a = MakeMovingBlade(c.a_position, c.a_heading, c.a_velocity);
        BladePtr b = MakeMovingBlade(c.b_position, 0.0f, c.b_velocity);
        const FcVector before = Momentum(*a, *b);

        qcBladeSim::CollideWithBlade(*a, *b);

        ExpectVectorNear(Momentum(*a, *b), before, 1e-2f);
        // Equal masses: each takes 1.25 x approach / 2 along the normal.
        const float dv = 1.25f * c.approach * 0.5f;
        ExpectVectorNear(a->velocity, c.a_velocity + c.normal * dv, 1e-3f);
        ExpectVectorNear(b->velocity, c.b_velocity - c.normal * dv, 1e-3f);
        ExpectVectorNear(a->velocity, a->linear_momentum * a->inverse_mass, 1e-4f);
        EXPECT_NEAR(a->hit_severity, c.amount, 1e-5f) << c.what;
        EXPECT_NEAR(b->hit_severity, c.amount, 1e-5f) << c.what;
        EXPECT_NEAR(a->damage, std::fmin(0.26f * c.amount, 1.0f), 1e-5f) << c.what;
        // No ram: no spin and no loss of control.
        EXPECT_EQ(a->angular_velocity, FcVector{}) << c.what;
        EXPECT_EQ(b->angular_velocity, FcVector{}) << c.what;
        EXPECT_EQ(a->control_loss_time, 0.0f) << c.what;
        EXPECT_EQ(b->control_loss_time, 0.0f) << c.what;
        EXPECT_EQ(a->power_move, qcBladeSim::kPowerNone) << c.what;
        EXPECT_EQ(b->power_move, qcBladeSim::kPowerNone) << c.what;
    }
}

TEST_F(BladeBladeCollision, ARamFromBehindSplitsTheDamageByTheRearBladesWeightAndSpinsTheFrontBlade)
{
    // The rear blade b runs into a from behind, a little to the left, inside
    // its ram window.
    struct Case {
        float approach;
        float rear_weight;
        float spin_ratio;   // s: the ram strength capped at 1
        float bonus;        // max(r, 0.5) with r the uncapped strength
        float weight_share; // w
    } cases[] = {
        {100.0f, 1.0f, 1.0f, 1.125f, 0.33333f},
        {100.0f, 0.5f, 1.0f, 1.125f, 0.0f},
        {100.0f, 2.0f, 1.0f, 1.125f, 1.0f},
        {50.0f, 1.0f, 0.5625f, 0.5625f, 0.33333f},
        {20.0f, 1.0f, 0.225f, 0.5f, 0.33333f},
        {400.0f, 1.0f, 1.0f, 2.0f, 0.33333f},
    };
    for (const Case& c : cases) {
        BladePtr a = MakeMovingBlade({0, 5, 6}, 0.0f, {0, 0, 10});
        BladePtr b = MakeMovingBlade({-1, 5, 0}, 0.0f, {0, 0, 10});
        const FcVector n = FcVector{1, 0, 6} * (1.0f / std::sqrt(37.0f));
        b->velocity = {0, 0, 10 + c.approach / n.z};
        b->linear_momentum = b->velocity * b->mass;
        b->weight_stat = c.rear_weight;
        b->ram_window = 0.4f;
        const FcVector before = Momentum(*a, *b);

        qcBladeSim::CollideWithBlade(*a, *b);

        const float x = c.approach / kFatalSpeed;
        EXPECT_NEAR(a->hit_severity, (x + c.bonus) * (0.5f + c.weight_share), 1e-4f) << c.approach;
        EXPECT_NEAR(b->hit_severity, std::fmin(x * 0.25f, 0.5f), 1e-5f) << c.approach;
        ExpectVectorNear(Momentum(*a, *b), before, 1e-2f);
        // The rear blade's ram is spent and becomes its power move.
        EXPECT_EQ(b->ram_window, 0.0f);
        EXPECT_EQ(b->power_move, qcBladeSim::kPowerRam);
        EXPECT_EQ(b->power_move_time, model->power_boost_time);
        // a is hit on the rear blade's right: it turns about the rear blade's
        // up, and its momentum follows its new turn rate.
        const float spin = 40.0f * c.spin_ratio * 0.017453292f;
        ExpectVectorNear(a->angular_velocity, {0, spin, 0}, 1e-5f);
        EXPECT_NEAR(a->angular_momentum.y, spin / a->inverse_inertia.m11, 1e-3f);
        EXPECT_NEAR(a->control_loss_time, 0.3f * c.spin_ratio, 1e-6f);
        EXPECT_EQ(b->angular_velocity, FcVector{});
        EXPECT_EQ(b->control_loss_time, 0.0f);
    }
}

TEST_F(BladeBladeCollision, ARamStraightFromBehindGivesNoSpinButTheLossOfControlAndTheBonus)
{
    BladePtr a = MakeMovingBlade({0, 5, 6}, 0.0f, {0, 0, 0});
    BladePtr b = MakeMovingBlade({0, 5, 0}, 0.0f, {0, 0, 100});
    b->ram_window = 0.1f;
    a->control_loss_time = 0.5f;  // a longer loss already running stays

    qcBladeSim::CollideWithBlade(*a, *b);

    EXPECT_EQ(a->angular_velocity, FcVector{});
    EXPECT_EQ(a->control_loss_time, 0.5f);
    EXPECT_NEAR(a->hit_severity, (100.0f / kFatalSpeed + 1.125f) * (0.5f + 0.33333f), 1e-4f);
    EXPECT_EQ(b->power_move, qcBladeSim::kPowerRam);
}

TEST_F(BladeBladeCollision, ARamOnAWreckedBladeThrowsItClear)
{
    FcVector velocity[2];
    for (int wrecked = 0; wrecked < 2; ++wrecked) {
        BladePtr a = MakeMovingBlade({0, 5, 6}, 0.0f, {0, 0, 0});
        BladePtr b = MakeMovingBlade({0, 5, 0}, 0.0f, {0, 0, 100});
        b->ram_window = 0.1f;
        a->damage = wrecked != 0 ? 1.0f : 0.0f;
        qcBladeSim::CollideWithBlade(*a, *b);
        velocity[wrecked] = a->velocity;
        EXPECT_EQ(a->velocity, a->linear_momentum * a->inverse_mass);
    }
    // j = 1.25 x 100 / (2 / 40); a further 2 j along the normal.
    const float j = 1.25f * 100.0f / (2.0f / 40.0f);
    ExpectVectorNear(velocity[1] - velocity[0], {0, 0, 2.0f * j / 40.0f}, 1e-3f);
}

TEST_F(BladeBladeCollision, EachBladeRecordsItsHullPointNearestTheOtherUnlessItHoldsARecordAlready)
{
    BladePtr a = MakeMovingBlade({0, 5, 6}, 0.0f, {0, 0, 0});
    BladePtr b = MakeMovingBlade({0, 5, 0}, 0.0f, {0, 0, 30});
    BladePtr c = MakeMovingBlade({8, 5, 6}, 0.0f, {-30, 0, 0});

    qcBladeSim::CollideWithBlade(*a, *b);

    // a's rear corners nearest b's centre: the upper two tie at the same
    // distance and the first in hull order, (+, +, -), is kept.
    ASSERT_EQ(a->pending_collision.count, 1u);
    const qsBladeCollisionState& ra = a->pending_collision.collisions[0];
    EXPECT_EQ(ra.delta, a->collision_points[2]);
    EXPECT_EQ(ra.type, qsBladeCollisionState::kBladeBladeType);
    EXPECT_EQ(ra.velocity, a->velocity);
    FcVector expected = a->collision_points[2] + FcVector{0, 0, 0.0001f};
    expected.Normalise();
    ExpectVectorNear(ra.normal, expected, 1e-6f);
    // b's nearest point to a is a front corner.
    ASSERT_EQ(b->pending_collision.count, 1u);
    EXPECT_GT(b->pending_collision.collisions[0].delta.z, 0.0f);

    // A second pair in the same pass: a keeps its first record, c gets one.
    const qsBladeCollisionState first = ra;
    qcBladeSim::CollideWithBlade(*c, *a);
    EXPECT_EQ(a->pending_collision.count, 1u);
    EXPECT_EQ(a->pending_collision.collisions[0], first);
    ASSERT_EQ(c->pending_collision.count, 1u);
    EXPECT_LT(c->pending_collision.collisions[0].delta.x, 0.0f);
}

TEST_F(BladeBladeCollision, BladesThatCannotMoveOrSitOnOnePlaceGiveNumbersNotNaN)
{
    BladePtr a = MakeMovingBlade({1, 5, 1}, 0.0f, {0, 0, -10});
    BladePtr b = MakeMovingBlade({1, 5, 1}, 0.0f, {0, 0, 10});
    for (qcBladeSim* blade : {a.get(), b.get()}) {
        blade->SetMass(0.0f);  // no inverse mass, no inverse inertia
        blade->ram_window = 1.0f;
    }
    const FcVector momentumA = a->linear_momentum;
    const FcVector momentumB = b->linear_momentum;
    qcBladeSim::CollideWithBlade(*a, *b);
    for (qcBladeSim* blade : {a.get(), b.get()}) {
        EXPECT_TRUE(IsFinite(blade->velocity));
        EXPECT_TRUE(IsFinite(blade->linear_momentum));
        EXPECT_TRUE(IsFinite(blade->angular_velocity));
        EXPECT_TRUE(IsFinite(blade->angular_momentum));
        EXPECT_TRUE(std::isfinite(blade->damage));
        ASSERT_EQ(blade->pending_collision.count, 1u);
        EXPECT_TRUE(IsFinite(blade->pending_collision.collisions[0].normal));
    }
    // No impulse passes between bodies that cannot be moved.
    EXPECT_EQ(a->linear_momentum, momentumA);
    EXPECT_EQ(b->linear_momentum, momentumB);
}

TEST_F(BladeBladeCollision, AddDamageLetsThroughWhatTheArmourDoesNotStop)
{
    struct Case {
        const char* what;
        float model_armour;
        float armour_stat;
        float damage_before;
        float amount;
        float damage_after;
        float severity_after;
    } cases[] = {
        {"standard armour", 0.74f, 1.0f, 0.0f, 0.5f, 0.13f, 0.5f},
        // Armour above 0.85 still lets 15 percent through.
        {"heavy armour", 0.74f, 2.0f, 0.0f, 0.5f, 0.075f, 0.5f},
        // A negative product counts as no armour.
        {"negative armour", -0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f},
        {"clamped at 1", 0.0f, 1.0f, 0.9f, 1.0f, 1.0f, 1.0f},
        {"clamped at 0", 0.0f, 1.0f, 0.1f, -1.0f, 0.0f, -1.0f},
        {"not a number", 0.74f, 1.0f, 0.25f, std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        model->armour = c.model_armour;
        BladePtr blade = MakeLoadedBlade();
        blade->armour_stat = c.armour_stat;
        blade->damage = c.damage_before;
        blade->AddDamage(c.amount);
        EXPECT_NEAR(blade->damage, c.damage_after, 1e-6f) << c.what;
        EXPECT_EQ(blade->hit_severity, c.severity_after) << c.what;
    }

    // An already wrecked blade still counts the blow.
    BladePtr wrecked = MakeLoadedBlade();
    wrecked->damage = 1.0f;
    wrecked->AddDamage(0.25f);
    wrecked->AddDamage(0.5f);
    EXPECT_EQ(wrecked->damage, 1.0f);
    EXPECT_EQ(wrecked->hit_severity, 0.75f);
}

TEST_F(BladeBladeCollision, NoDamageWhileTheNoDamageSwitchIsOnAlsoForTheImpactOfAPair)
{
    GetDefaultSwitchSet().TurnOn(0x8000000);
    BladePtr blade = MakeLoadedBlade();
    blade->AddDamage(0.5f);
    EXPECT_EQ(blade->damage, 0.0f);
    EXPECT_EQ(blade->hit_severity, 0.0f);

    BladePtr a = MakeMovingBlade({0, 5, 6}, kPi, {0, 0, -100});
    BladePtr b = MakeMovingBlade({0, 5, 0}, 0.0f, {0, 0, 100});
    qcBladeSim::CollideWithBlade(*a, *b);
    EXPECT_EQ(a->damage, 0.0f);
    EXPECT_EQ(b->damage, 0.0f);
    // The impulse still parts them.
    EXPECT_NEAR(a->velocity.z, -100.0f + 1.25f * 200.0f * 0.5f, 1e-3f);
}
