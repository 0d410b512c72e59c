/*
 * Drives a blade's power system: charging a level from speed, turning a full level into a stored
 * move, and spending stored moves on a boost or a repair. The tests write the blade's fields
 * directly, call one update step and read the same fields back, so most cases need no simulated
 * run. UpdatePowerCharge and TriggerPowerMove are tested on their own first. The later tests go
 * through UpdatePower, which advances a running move and is where a prediction copy is held back.
 */
#include "sim/blade/qcBladeSim.h"

#include "tests/sim/BladeTestSupport.h"

#include <gtest/gtest.h>

namespace {

class BladePower : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seed comes before the blade is made, so random draws made while loading it would
        // repeat from run to run.
        SeedSharedRandom(99);
        blade = MakeLoadedBlade();
    }

    // Moving along z at the given display speed.
    void SetSpeedMph(float mph) { blade->velocity = {0.0f, 0.0f, mph * kMphToWorldSpeed}; }

    // Sets both pressed and changed, because a move starts only on the edge of a press. Clearing
    // changed afterwards gives a button that is merely held down.
    static qcYoke Pressed(bool power, bool repair)
    {
        qcYoke y;
        y.Reset();
        y.power.pressed = y.power.changed = power ? 1 : 0;
        y.repair.pressed = y.repair.changed = repair ? 1 : 0;
        return y;
    }

    // Declared before the blade, so the model is installed before SetUp loads the blade and is
    // destroyed after it.
    ScopedPhysicsModel model;
    BladePtr blade;
};

}  // namespace

// The factor is (skill - 0.45) x 0.833333, held between 0 and 1. Skill 1.5 gives 1.05 x 0.833333 =
// 0.875, and 0.45 or less gives 0.
TEST(BladeSkill, FactorFromTheRaceSkill)
{
    struct Case {
        float skill;
        float factor;
    } cases[] = {
        {1.0f, 0.4583333f}, {1.5f, 0.875f}, {0.45f, 0.0f}, {0.4f, 0.0f}, {1.65f, 0.9999996f}, {3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // The tolerance would also accept 1.0 for skill 1.65, which is why the strict comparison
        // after the loop is needed.
        EXPECT_NEAR(qcBladeSim::SkillFactorFromSkill(c.skill), c.factor, 1e-6f) << c.skill;
    }
    // 0.833333 is the float just below 5/6.
    EXPECT_LT(qcBladeSim::SkillFactorFromSkill(1.65f), 1.0f);

    ScopedPhysicsModel model;
    BladePtr blade = MakeLoadedBlade();
    // The result equals the factor for skill 1, the first row of the table.
    EXPECT_NEAR(blade->GetAISkillFactor(), 0.4583333f, 1e-6f); // no player
}

TEST_F(BladePower, ChargesAfterACleanRunAboveTheChargeSpeed)
{
    SetSpeedMph(850.0f); // halfway between the stop and twice the start speed
    const float dt = 0.1f;
    blade->UpdatePowerCharge(dt);
    EXPECT_FLOAT_EQ(blade->charge_time, 0.1f);
    EXPECT_EQ(blade->power_level, 0.0f);
    EXPECT_FALSE(blade->charging);
    blade->charge_time = 1.0f;
    blade->UpdatePowerCharge(dt);
    // Past min_charge_time: x = (850 - 300) / (700 - 300), held to 1.
    EXPECT_TRUE(blade->charging);
    // At full rate the level gains 0.25 a second, so this step adds 0.025 and an empty level takes
    // four seconds to fill.
    EXPECT_NEAR(blade->power_level, dt * 0.25f, 1e-6f);

    // An AI-driven blade charges its clock faster with its skill.
    BladePtr ai = MakeLoadedBlade();
    ai->ai_flags = qcBladeSim::kAIDrives;
    ai->velocity = blade->velocity;
    ai->UpdatePowerCharge(dt);
    // The clock step is scaled by the skill factor plus 0.5: 0.1 x 0.9583333 = 0.0958333, slightly
    // less than the 0.1 of the blade above.
    EXPECT_NEAR(ai->charge_time, dt * (0.4583333f + 0.5f), 1e-6f);
}

TEST_F(BladePower, TheChargeClockKeepsBetweenTheSpeedsAndResetsBelowOrAfterACollision)
{
    const float stop = 300.0f * kMphToWorldSpeed;
    struct Case {
        const char* what;
        float speed;
        bool collided;
        float expected;
    } cases[] = {
        {"exactly the stop speed", stop, false, 0.5f},
        {"one unit per second below it", stop - 1.0f, false, 0.0f},
        {"between the two speeds", 150.0f * 2.0f, false, 0.5f},
        {"above the start speed after a collision", 400.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        blade->velocity = {c.speed, 0.0f, 0.0f};
        blade->charge_time = 0.5f;
        blade->pending_collision.count = c.collided ? 1 : 0;
        // Called for its effect on charge_time, so the returned rate is ignored. The stop speed
        // itself still keeps the clock, and a pending collision clears it whatever the speed.
        blade->GetPowerChargeRate(0.1f);
        EXPECT_FLOAT_EQ(blade->charge_time, c.expected) << c.what;
    }
}

TEST_F(BladePower, AFullLevelBecomesAStoredMoveAndThreeStopTheCharge)
{
    SetSpeedMph(900.0f);
    blade->charge_time = 5.0f;
    blade->charging = true;
    blade->power_level = 0.99f;
    // The step adds 0.025 to 0.99, which would make 1.015. The excess is not carried over: level
    // and clock both restart from 0.
    blade->UpdatePowerCharge(0.1f); // would pass 1.0: clamped and converted
    EXPECT_EQ(blade->power_uses, 1u);
    EXPECT_EQ(blade->power_level, 0.0f);
    EXPECT_EQ(blade->charge_time, 0.0f);
    EXPECT_FALSE(blade->charging);

    // With three stored moves nothing charges and a level drains.
    blade->power_uses = 3;
    blade->power_level = 0.5f;
    blade->charge_time = 5.0f;
    // The speed and the clock would still allow charging, so the three stored moves alone prevent
    // it. The drain is 1.0 a second, four times the full charging rate.
    blade->UpdatePowerCharge(0.1f);
    EXPECT_FALSE(blade->charging);
    EXPECT_FLOAT_EQ(blade->power_level, 0.4f);
    blade->UpdatePowerCharge(0.1f);
    EXPECT_FLOAT_EQ(blade->power_level, 0.3f);
}

TEST_F(BladePower, PowerAndRepairTogetherStartABoost)
{
    struct Case {
        const char* what;
        bool power;
        bool repair;
        u32 state_flags;
        u32 move;
        float time;
    } cases[] = {
        {"power", true, false, 0, qcBladeSim::kPowerBoost, 0.15f},
        {"both", true, true, 0, qcBladeSim::kPowerBoost, 0.15f},
        {"repair", false, true, 0, qcBladeSim::kPowerRepair, 1.0f},
        {"repair while exploding", false, true, qcBladeSim::kExploding, qcBladeSim::kPowerNone, 0.0f},
        {"repair when eliminated", false, true, qcBladeSim::kEliminated, qcBladeSim::kPowerNone, 0.0f},
        {"nothing pressed", false, false, 0, qcBladeSim::kPowerNone, 0.0f},
    };
    for (const Case& c : cases) {
        // A new blade for each row, since a started move, its ram window and the spent use would
        // carry over into the next one.
        BladePtr b = MakeLoadedBlade();
        b->power_uses = 2;
        b->state_flags = c.state_flags;
        b->TriggerPowerMove(Pressed(c.power, c.repair));
        EXPECT_EQ(b->power_move, c.move) << c.what;
        EXPECT_EQ(b->power_move_time, c.time) << c.what;
        EXPECT_EQ(b->power_uses, c.move != qcBladeSim::kPowerNone ? 1u : 2u) << c.what;
        EXPECT_EQ(b->ram_window, c.move == qcBladeSim::kPowerBoost ? 0.5f : 0.0f) << c.what;
    }
    // Without a stored move nothing starts; held down without the edge neither.
    blade->TriggerPowerMove(Pressed(true, false));
    EXPECT_EQ(blade->power_move, 0u);
    blade->power_uses = 1;
    qcYoke held = Pressed(true, false);
    held.power.changed = 0;
    blade->TriggerPowerMove(held);
    EXPECT_EQ(blade->power_move, 0u);
    // An AI blade held at the start by its driver waits.
    ScopedScriptedDrivers drivers;
    // The scripted factory must be installed before this blade is made, because start_delay is set
    // through its ai_driver. With a stored move and a fresh press, only that delay holds the boost
    // back.
    BladePtr ai = MakeLoadedBlade();
    ai->ai_flags = qcBladeSim::kAIDrives;
    ai->power_uses = 1;
    ai->ai_driver->start_delay = 0.5f;
    ai->TriggerPowerMove(Pressed(true, false));
    EXPECT_EQ(ai->power_move, 0u);
}

TEST_F(BladePower, ARepairRunsItsTimeAndLowersDamageUnlessEliminated)
{
    blade->power_move = qcBladeSim::kPowerRepair;
    blade->power_move_time = 1.0f;
    blade->damage = 0.3f;
    for (int i = 0; i < 4; ++i) {
        // Four steps of 0.25 add up to exactly 1.0 in floating point, so the move ends on the last
        // step without a remainder.
        blade->UpdatePower(0.25f, Pressed(false, false));
    }
    EXPECT_EQ(blade->damage, 0.0f);
    EXPECT_EQ(blade->power_move, 0u); // ended although the damage reached 0 earlier
    EXPECT_EQ(blade->power_move_time, 0.0f);

    blade->power_move = qcBladeSim::kPowerRepair;
    blade->power_move_time = 1.0f;
    blade->damage = 0.8f;
    blade->state_flags = qcBladeSim::kEliminated;
    // The elimination blocks only the healing: the move's time still runs down, from 1.0 to 0.5.
    blade->UpdatePower(0.5f, Pressed(false, false));
    EXPECT_EQ(blade->damage, 0.8f);
    EXPECT_EQ(blade->power_move_time, 0.5f);
}

TEST_F(BladePower, APredictionCopyNeitherChargesNorStartsMoves)
{
    // Speed, clock, stored move and fresh press would otherwise allow both charging and a boost,
    // so the unchanged values come from this flag.
    blade->prediction = true;
    SetSpeedMph(900.0f);
    blade->charge_time = 5.0f;
    blade->power_uses = 1;
    blade->UpdatePower(0.1f, Pressed(true, false));
    EXPECT_EQ(blade->power_level, 0.0f);
    EXPECT_EQ(blade->power_move, 0u);
    EXPECT_EQ(blade->power_uses, 1u);
}
