// A blade against the track's triangles: bounces off floors and ceilings,
// wall alignment on glancing touches, the impact of head-on hits, the
// records, and the rest of the step after each contact.
#include "sim/blade/qcBladeSim.h"

#include "sim/collision/qsSweepHit.h"
#include "tests/sim/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;
// Half the default hull's width, and the lowest and the foremost hull point.
constexpr float kHalfWidth = 2.8168f;
constexpr float kBottom = -2.0348f;
constexpr float kNose = 3.5105f;

class BladeTrackCollision : public ::testing::Test {
protected:
    void SetUp() override { SeedSharedRandom(5); }

    ScopedPhysicsModel model;
    ScopedSwitches switches;
};

// A blade that has moved from p0 at velocity v over one step, nose along +z
// and its body x along +x.
BladePtr BladeAfterStep(const FcVector& p0, const FcVector& v)
{
    BladePtr blade = MakeMovingBlade(p0 + v * kDt, 0.0f, v);
    blade->previous_position = p0;
    blade->previous_orientation = {};
    return blade;
}

qsTrackContact Contact(const FcVector& point, const FcVector& normal, float t, s32 surface)
{
    qsTrackContact c;
    c.point = point;
    c.normal = normal;
    c.t = t;
    c.surface_type = surface;
    return c;
}

// Where the first sub-interval's answer leaves a blade that ran into a
// surface at v and left it at the bounced velocity.
FcVector EndOfStep(const FcVector& p0, const FcVector& v, const FcVector& bounced)
{
    return p0 + v * (kDt / 15.0f) + bounced * (14.0f * kDt / 15.0f);
}

}  // namespace

TEST_F(BladeTrackCollision, AHeadOnWallHitGivesTheImpactsDamageControlLossPushAndSpin)
{
    struct Case {
        const char* what;
        float speed;
        float side;      // +1: the wall on the blade's +x side
        s32 surface;
        float amount;    // handed to AddDamage
        float control_loss;
        float push;      // along the wall normal, on top of the bounce
        float spin;      // rad/s about the track's up
    } cases[] = {
        {"90", 90.0f, 1.0f, 1, 0.0970562f, 0.0311538f, 36.0f, 0.3490659f},
        {"90, other side", 90.0f, -1.0f, 1, 0.0970562f, 0.0311538f, 36.0f, -0.3490659f},
        {"90, wall-contact surface", 90.0f, 1.0f, 3, 0.0485281f, 0.0311538f, 36.0f, 0.3490659f},
        {"30", 30.0f, 1.0f, 1, 0.0107840f, 0.0103846f, 12.0f, 0.2356194f},
        // Beyond three times the fatal speed the control loss is capped;
        // the spin is capped from half the rear-collision speed on.
        {"1000", 1000.0f, 1.0f, 1, 11.982249f, 0.3f, 400.0f, 0.3490659f},
    };
    for (const Case& c : cases) {
        const FcVector dir{c.side, 0.0f, 0.0f};
        const FcVector p0{0.0f, 5.0f, 0.0f};
        const FcVector v = dir * c.speed;
        const float wallX = c.side * (kHalfWidth + 0.5f);
        std::vector<FsTriangle> wall;
        AddSquare(wall, {wallX, 5.0f, 0.0f}, -dir, 50.0f);
        BladePtr blade = BladeAfterStep(p0, v);
        const FcVector point{wallX, 5.0f + kBottom, kNose};

        blade->CollideWithTriangles(Contact(point, -dir, 0.5f / (c.speed * kDt), c.surface), wall.data(),
                                    static_cast<u32>(wall.size()), kDt);

        const float bounce = std::fmax(1.0f, 0.1f * c.speed);
        EXPECT_NEAR(blade->hit_severity, c.amount, c.amount * 1e-5f) << c.what;
        EXPECT_NEAR(blade->damage, std::fmin(0.26f * c.amount, 1.0f), 1e-5f) << c.what;
        EXPECT_NEAR(blade->control_loss_time, c.control_loss, 1e-6f) << c.what;
        ExpectVectorNear(blade->velocity, dir * -(bounce + c.push), 1e-3f);
        ExpectVectorNear(blade->linear_momentum, blade->velocity * blade->mass, 1e-2f);
        ExpectVectorNear(blade->angular_velocity, {0.0f, c.spin, 0.0f}, 1e-6f);
        EXPECT_NEAR(blade->angular_momentum.y, c.spin / blade->inverse_inertia.m11, 1e-3f) << c.what;
        EXPECT_EQ(blade->wall_contact, c.surface == 3) << c.what;
        EXPECT_EQ(blade->wall_contact_time, 0.0f) << c.what;
        // Answered at the first sub-interval, the rest of the step bounced.
        ExpectVectorNear(blade->position, EndOfStep(p0, v, dir * -bounce), 1e-4f);

        ASSERT_EQ(blade->pending_collision.count, 1u) << c.what;
        const qsBladeCollisionState& record = blade->pending_collision.collisions[0];
        EXPECT_EQ(record.type, c.surface) << c.what;
        EXPECT_EQ(record.normal, -dir) << c.what;
        EXPECT_EQ(record.velocity, blade->velocity) << c.what;
        ExpectVectorNear(record.delta, point - (p0 + v * (kDt / 15.0f)), 1e-4f);
    }
}

TEST_F(BladeTrackCollision, FloorsAndCeilingsBounceTheBladeWithoutDamageOrRecordWhateverTheFraction)
{
    struct Case {
        const char* what;
        FcVector velocity;
        FcVector normal;
        FcVector stored;   // the blade's velocity afterwards
        FcVector bounced;  // the velocity of the rest of the step
    } cases[] = {
        {"falling on the floor", {20, -30, 0}, {0, 1, 0}, {20, 0, 0}, {20, 3, 0}},
        {"settling on the floor", {20, -0.5f, 0}, {0, 1, 0}, {20, 0, 0}, {20, 1, 0}},
        {"under the ceiling", {20, 30, 0}, {0, -1, 0}, {20, -3, 0}, {20, -3, 0}},
    };
    for (const Case& c : cases) {
        for (const float t : {0.02f, 0.6f, 1.0f}) {
            const FcVector p0{0.0f, 5.0f, 0.0f};
            std::vector<FsTriangle> surface;
            AddSquare(surface, {0.0f, c.normal.y > 0.0f ? 2.9f : 5.1f, 0.0f}, c.normal, 50.0f);
            BladePtr blade = BladeAfterStep(p0, c.velocity);
            blade->damage = 0.5f;

            blade->CollideWithTriangles(Contact({kHalfWidth, 2.9f, kNose}, c.normal, t, 0), surface.data(),
                                        static_cast<u32>(surface.size()), kDt);

            ExpectVectorNear(blade->velocity, c.stored, 1e-5f);
            ExpectVectorNear(blade->position, EndOfStep(p0, c.velocity, c.bounced), 1e-4f);
            EXPECT_EQ(blade->damage, 0.5f) << c.what;
            EXPECT_EQ(blade->hit_severity, 0.0f) << c.what;
            EXPECT_EQ(blade->pending_collision.count, 0u) << c.what;
            EXPECT_EQ(blade->control_loss_time, 0.0f) << c.what;
            EXPECT_EQ(blade->angular_velocity, FcVector{}) << c.what;
        }
    }
}

TEST_F(BladeTrackCollision, AGlancingTouchOnTheFrontHalfTurnsTheBladeAlongTheWall)
{
    for (const bool front : {true, false}) {
        const FcVector p0{0.0f, 5.0f, 0.0f};
        const FcVector v{30.0f, 0.0f, 100.0f};
        std::vector<FsTriangle> wall;
        AddSquare(wall, {kHalfWidth + 0.5f, 5.0f, 0.0f}, {-1, 0, 0}, 50.0f);
        BladePtr blade = BladeAfterStep(p0, v);
        const FcVector point{kHalfWidth + 0.5f, 5.0f + kBottom, front ? kNose : -kNose};

        blade->CollideWithTriangles(Contact(point, {-1, 0, 0}, 0.4f, 1), wall.data(),
                                    static_cast<u32>(wall.size()), kDt);

        // 2.25 x 30 / 2500 whichever half touched; no push, spin or loss.
        EXPECT_NEAR(blade->hit_severity, 0.027f, 1e-6f);
        ExpectVectorNear(blade->velocity, {-3.0f, 0.0f, 100.0f}, 1e-4f);
        EXPECT_EQ(blade->angular_velocity, FcVector{});
        EXPECT_EQ(blade->control_loss_time, 0.0f);
        EXPECT_EQ(blade->pending_collision.count, 1u);
        if (front) {
            EXPECT_EQ(blade->wall_contact_time, model->wall_align_time);
            ExpectVectorNear(blade->wall_direction, {0, 0, -1}, 1e-6f);
            EXPECT_EQ(blade->wall_side, 1.0f);
        } else {
            EXPECT_EQ(blade->wall_contact_time, 0.0f);
            EXPECT_EQ(blade->wall_direction, (FcVector{0, 0, 1}));
            EXPECT_EQ(blade->wall_side, 0.0f);
        }
    }
}

TEST_F(BladeTrackCollision, SurfaceTypesOutsideZeroToFiveAreRecordedAsFour)
{
    const struct {
        s32 surface;
        u8 recorded;
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {6, 4}, {7, 4}, {-1, 4}, {-128, 4}};
    for (const auto& c : cases) {
        BladePtr blade = BladeAfterStep({0, 5, 0}, {90, 0, 0});
        blade->CollideWithTriangles(Contact({kHalfWidth + 0.5f, 3, kNose}, {-1, 0, 0}, 0.5f, c.surface), nullptr, 0,
                                    kDt);
        ASSERT_EQ(blade->pending_collision.count, 1u);
        EXPECT_EQ(blade->pending_collision.collisions[0].type, c.recorded) << c.surface;
    }
}

TEST_F(BladeTrackCollision, EachCallReportsItsOwnFirstWallHit)
{
    BladePtr blade = BladeAfterStep({0, 5, 0}, {90, 0, 0});
    qsBladeCollisionState earlier;
    earlier.type = 255;
    blade->pending_collision.Add(earlier);
    blade->CollideWithTriangles(Contact({kHalfWidth + 0.5f, 3, kNose}, {-1, 0, 0}, 0.5f, 2), nullptr, 0, kDt);
    ASSERT_EQ(blade->pending_collision.count, 1u);
    EXPECT_EQ(blade->pending_collision.collisions[0].type, 2u);
}

TEST_F(BladeTrackCollision, ABladeSpinningInAChannelNarrowerThanItsSweepEndsTheStepBetweenTheWalls)
{
    // Turning at 400 rad/s between walls 6 apart, the hull's corners meet a
    // wall in every part of the step: each answer moves on by one
    // sub-interval, so the step ends.
    std::vector<FsTriangle> walls;
    AddSquare(walls, {3.0f, 5.0f, 0.0f}, {-1, 0, 0}, 50.0f);
    AddSquare(walls, {-3.0f, 5.0f, 0.0f}, {1, 0, 0}, 50.0f);
    BladePtr blade = MakeMovingBlade({0, 5, 0}, 400.0f * kDt, {});
    blade->previous_position = blade->position;
    blade->previous_orientation = {};
    blade->angular_velocity = {0.0f, 400.0f, 0.0f};
    blade->angular_momentum = {0.0f, 400.0f / blade->inverse_inertia.m11, 0.0f};

    FsRay rays[qiSim::kHullPoints];
    const u32 count = blade->BuildSweepRays(rays, qiSim::kHullPoints);
    ASSERT_EQ(count, qiSim::kHullPoints);
    qsSweepHit hit;
    ASSERT_TRUE(CastSweepRays(rays, count, walls.data(), static_cast<u32>(walls.size()), hit));
    const qsTrackContact contact =
        Contact(rays[hit.ray].PointAt(hit.t), walls[hit.triangle].plane.n, hit.t, 1);

    blade->CollideWithTriangles(contact, walls.data(), static_cast<u32>(walls.size()), kDt);

    EXPECT_TRUE(IsFinite(blade->position));
    EXPECT_TRUE(IsFinite(blade->velocity));
    EXPECT_TRUE(IsFinite(blade->angular_velocity));
    EXPECT_LT(std::fabs(blade->position.x), 3.0f);
    EXPECT_GT(blade->hit_severity, 0.0f);
    EXPECT_LE(blade->damage, 1.0f);
}

TEST_F(BladeTrackCollision, DegenerateContactsAndBodiesGiveNumbersNotNaN)
{
    struct Case {
        const char* what;
        FcVector normal;
        bool massless;
    } cases[] = {
        {"zero normal", {0, 0, 0}, false},
        {"massless blade", {-1, 0, 0}, true},
        {"massless, zero normal", {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        BladePtr blade = BladeAfterStep({0, 5, 0}, {90, 0, 10});
        if (c.massless) {
            blade->SetMass(0.0f);
        }
        blade->CollideWithTriangles(Contact({kHalfWidth + 0.5f, 3, kNose}, c.normal, 0.5f, 1), nullptr, 0, kDt);
        EXPECT_TRUE(IsFinite(blade->position)) << c.what;
        EXPECT_TRUE(IsFinite(blade->velocity)) << c.what;
        EXPECT_TRUE(IsFinite(blade->linear_momentum)) << c.what;
        EXPECT_TRUE(IsFinite(blade->angular_velocity)) << c.what;
        EXPECT_TRUE(IsFinite(blade->angular_momentum)) << c.what;
        EXPECT_TRUE(std::isfinite(blade->damage)) << c.what;
        EXPECT_TRUE(std::isfinite(blade->hit_severity)) << c.what;
    }
}

TEST_F(BladeTrackCollision, AZeroTuningLimitSwitchesOffTheDamageItScales)
{
    model->fatal_impact_speed_mph = 0.0f;
    model->rear_collision_max_speed_mph = 0.0f;
    BladePtr blade = BladeAfterStep({0, 5, 0}, {90, 0, 0});
    blade->CollideWithTriangles(Contact({kHalfWidth + 0.5f, 3, kNose}, {-1, 0, 0}, 0.5f, 1), nullptr, 0, kDt);
    EXPECT_EQ(blade->hit_severity, 0.0f);
    EXPECT_EQ(blade->control_loss_time, 0.0f);
    EXPECT_EQ(blade->angular_velocity, FcVector{});
    // The push does not depend on the limits.
    ExpectVectorNear(blade->velocity, {-45, 0, 0}, 1e-3f);
}

TEST(SweepRays, OneRayPerHullPointThatMovedAndNoneForABodyAtRest)
{
    ScopedPhysicsModel model;
    constexpr u32 kPoints = qiSim::kHullPoints;
    BladePtr blade = MakeMovingBlade({0, 5, 0}, 0.0f, {});
    blade->previous_position = blade->position;
    FsRay rays[kPoints];
    EXPECT_EQ(blade->BuildSweepRays(rays, kPoints), 0u);

    // Within 0.000001 in every component is no move.
    blade->previous_position = blade->position - FcVector{0.0000005f, 0, 0};
    EXPECT_EQ(blade->BuildSweepRays(rays, kPoints), 0u);

    blade->previous_position = blade->position - FcVector{0, 0, 2};
    ASSERT_EQ(blade->BuildSweepRays(rays, kPoints), kPoints);
    for (u32 i = 0; i < kPoints; ++i) {
        ExpectVectorNear(rays[i].origin, blade->collision_points[i] + FcVector{0, 5, -2}, 1e-5f);
        ExpectVectorNear(rays[i].direction, {0, 0, 1}, 1e-6f);
        EXPECT_NEAR(rays[i].length, 2.0f, 1e-5f);
    }

    // Too little room: only what fits is written, the count tells the rest.
    FsRay two[2];
    EXPECT_EQ(blade->BuildSweepRays(two, 2), kPoints);
    EXPECT_EQ(two[1].origin, rays[1].origin);

    // Turning about y in place: hull points on the y axis give no ray.
    blade->previous_position = blade->position;
    blade->previous_orientation = Heading(0.5f);
    blade->collision_points[0] = {0, 1, 0};
    blade->collision_points[5] = {0, -2, 0};
    EXPECT_EQ(blade->BuildSweepRays(rays, kPoints), kPoints - 2);
}
