// Blades driven for many steps: on an endless flat floor, where the tuning
// alone decides the terminal speed and the ride height.
#include "sim/blade/qcBladeSim.h"

#include "tests/sim/BladeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const qsSimFrame kFrame60 = qsSimFrame::FromSeconds(1.0f / 60.0f);

// What the ground probe reports over a flat floor at y = 0: the pads lie in
// the body's y = 0 plane, so they are the blade's height above it.
void ProbeFlatFloor(qcBladeSim& blade)
{
    blade.up_direction = {0.0f, 1.0f, 0.0f};
    blade.surface_normal = {0.0f, 1.0f, 0.0f};
    blade.ground_distance = blade.position.y;
}

// The speed at which full thrust at the top of high gear meets the forward
// air drag and the hover drag of a blade flying straight.
float TerminalSpeed(const qcPhysicsModel& m, const qcBladeSim& b)
{
    const float thrust = m.high_gear.Evaluate(1.0f) * m.engine_thrust * b.thrust_stat;
    return std::pow((thrust - 200.0f) * b.speed_stat / (m.air_density * m.airframe_drag_z_front),
                    1.0f / m.normal_drag_power_z);
}

// Where the hover spring carries the blade's weight.
float RideHeight(const qcPhysicsModel& m, const qcBladeSim& b)
{
    const float h = b.hover_clearance + m.antigrav_ride_height;
    return h * (1.0f - m.gravitational_constant * b.mass / (m.antigrav_stiffness * qcBladeSim::kBaseMass));
}

}  // namespace

TEST(BladeDriving, OnAFlatFloorABladeHoversAtItsRideHeightAndReachesTheTerminalSpeedOfItsTuning)
{
    ScopedPhysicsModel model;
    FcRandomGenerator::Shared().Reset(7);
    struct Case {
        const char* what;
        float thrust_stat;
        float speed_stat;
    } cases[] = {{"standard", 1.0f, 1.0f}, {"fast", 1.5f, 1.25f}};
    for (const Case& c : cases) {
        BladePtr blade = MakeLoadedBlade();
        blade->thrust_stat = c.thrust_stat;
        blade->speed_stat = c.speed_stat;
        PlaceBlade(*blade, {0.0f, 8.0f, 0.0f}, Heading(0.4f), {}, 8.0f);

        // Idle: it settles at the ride height and stays where it is.
        for (int i = 0; i < 300; ++i) {
            ProbeFlatFloor(*blade);
            blade->Update(kFrame60, false);
        }
        EXPECT_NEAR(blade->position.y, RideHeight(*model, *blade), 0.02f) << c.what;
        EXPECT_NEAR(blade->position.x, 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(blade->position.z, 0.0f, 1e-3f) << c.what;

        // Full throttle, straight: it accelerates, changes up, and levels off.
        blade->yoke = MakeYoke(1.0f);
        float previous = 0.0f;
        bool accelerating = true;
        for (int i = 0; i < 60 * 10; ++i) {
            ProbeFlatFloor(*blade);
            blade->Update(kFrame60, false);
            if (i % 60 == 59) {
                accelerating &= blade->velocity.Length() > previous;
                previous = blade->velocity.Length();
            }
        }
        EXPECT_TRUE(accelerating) << c.what;
        EXPECT_TRUE(blade->high_gear) << c.what;
        for (int i = 0; i < 60 * 40; ++i) {
            ProbeFlatFloor(*blade);
            blade->Update(kFrame60, false);
        }
        const float terminal = TerminalSpeed(*model, *blade);
        EXPECT_NEAR(blade->velocity.Length(), terminal, terminal * 0.01f) << c.what;
        EXPECT_NEAR(blade->position.y, RideHeight(*model, *blade), 0.05f) << c.what;
        // Along the nose it was pointing at the start.
        EXPECT_NEAR(blade->velocity.x / blade->velocity.z, std::tan(0.4f), 1e-3f) << c.what;
        EXPECT_EQ(blade->rpm, 1.0f) << c.what;
    }
}

TEST(BladeDriving, TheSameInputsGiveTheSameRunBitForBit)
{
    ScopedPhysicsModel model;
    FcVector ends[2];
    for (FcVector& end : ends) {
        FcRandomGenerator::Shared().Reset(11);
        BladePtr blade = MakeLoadedBlade();
        blade->damage = 0.5f; // the steering drift draws from the generator
        PlaceBlade(*blade, {0.0f, 6.0f, 0.0f}, {}, {}, 6.0f);
        for (int i = 0; i < 600; ++i) {
            blade->yoke = MakeYoke(1.0f, 0.0f, std::sin(i * 0.01f));
            ProbeFlatFloor(*blade);
            blade->Update(kFrame60, false);
        }
        end = blade->position;
    }
    EXPECT_EQ(ends[0], ends[1]);
}
