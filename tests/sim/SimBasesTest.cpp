/*
 * Checks the parts of a rigid body that its concrete kinds share: the simulation state, the
 * midpoint step, the collision hull, the velocity limits, the derivative and the placement on the
 * track. A recording body with constant forces stands in for a real one, so that each expected
 * value can be worked out by hand. A test fills in a state, hands it to the body through SetState,
 * SetPlacement or ComputeDerivative, and compares the body's fields or the derivative it gets
 * back. Hull tests set their points before PostLoad, which completes the hull and works out the
 * bounds. Only the SetPosition test needs a current track, and it restores the one it found.
 */
#include "sim/bodies/qiRigidBodySim.h"
#include "sim/bodies/qsSimState.h"

#include "tests/sim/BladeTestSupport.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>

// A rigid body whose forces are constant and which records what the
// derivative handed it.
class tRecordingBody : public qiRigidBodySim {
    FC_DECLARE_CLASS(tRecordingBody);

public:
    // Empty overrides leave the base class methods that a test calls as the only thing that moves
    // the body.
    void Update(const qsSimFrame&, bool) override {}
    void Integrate(const qcYoke*, const qsSimState&, qsSimState&, const qsSimFrame&, bool) override {}
    void ComputeForces(const qcYoke*, const qsSimState&, const FcVector& v, const FcVector& w, FcVector& force,
                       FcVector& torque) override
    {
        // Kept so that a test can see which velocities the derivative worked out from the momenta
        // before it asked for forces.
        seen_velocity = v;
        seen_angular_velocity = w;
        // Added to what the caller passes in, not assigned, so the exact results expected of the
        // derivative also show that it starts its sums at zero.
        force += applied_force;
        torque += applied_torque;
    }
    void CollideWithSegment(const qsTrackContact&, bool&) override {}

    FcVector applied_force;
    FcVector applied_torque;
    FcVector seen_velocity;
    FcVector seen_angular_velocity;
};

FC_DEFINE_CLASS(tRecordingBody, qiRigidBodySim, GetGameModule) {}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Bodies are released through Destroy. Holding them in a smart pointer with this deleter also
// covers a test that returns early from a failed ASSERT.
struct BodyDeleter {
    void operator()(tRecordingBody* body) const { body->Destroy(); }
};
using BodyPtr = std::unique_ptr<tRecordingBody, BodyDeleter>;

BodyPtr MakeBody()
{
    return BodyPtr(tRecordingBody::Create());
}

// Replaces whatever points the body holds. The bounds are not touched here, so a test calls
// PostLoad afterwards.
void SetPoints(qiSim& sim, std::initializer_list<FcVector> points)
{
    sim.collision_points.count = 0;
    for (const FcVector& p : points) {
        sim.collision_points.Add(p);
    }
}

// Constant acceleration: the midpoint rule is exact for it.
void FallingDerivative(void*, const void* context, const qsSimState& s, qsSimState& d)
{
    // Momentum is used directly as velocity, which amounts to a mass of 1.
    d.position = s.linear_momentum;
    d.linear_momentum = {0.0f, -10.0f, 0.0f};
    // Written out as four zeros because a default state holds the identity here, and a w of 1
    // would be integrated as a rate of turn.
    d.orientation = {0.0f, 0.0f, 0.0f, 0.0f};
    d.angular_momentum = {};
    *static_cast<float*>(const_cast<void*>(context)) = s.rpm;
}

}  // namespace

TEST(SimState, DefaultsAndPartialCopies)
{
    qsSimState s;
    EXPECT_EQ(s.segment, nullptr);
    EXPECT_EQ(s.cursor.p_segment, nullptr);
    // A default cursor sits in the middle of the cross-section, halfway along both offsets, and at
    // the start of its section.
    EXPECT_EQ(s.cursor.offset_x, 0.5f);
    EXPECT_EQ(s.cursor.offset_y, 0.5f);
    EXPECT_EQ(s.cursor.t, 0.0f);
    EXPECT_EQ(s.orientation, (FcQuaternion{1, 0, 0, 0}));
    EXPECT_EQ(s.up_direction, (FcVector{0, 1, 0}));
    EXPECT_EQ(s.surface_normal, (FcVector{0, 1, 0}));
    EXPECT_EQ(s.rpm, 0.0f);
    EXPECT_FALSE(s.high_gear);

    qsSimState from;
    from.cursor.lap_distance = 3.0f;
    from.position = {1, 2, 3};
    from.orientation = {0, 1, 0, 0};
    from.linear_momentum = {4, 5, 6};
    from.rpm = 0.5f;
    qsSimState to;
    // Placement means the cursor, position and orientation. The momentum and rpm set in the source
    // must not come across, so the target still has its zeros below.
    to.CopyPlacement(from);
    EXPECT_EQ(to.cursor.lap_distance, 3.0f);
    EXPECT_EQ(to.position, from.position);
    EXPECT_EQ(to.orientation, from.orientation);
    EXPECT_EQ(to.linear_momentum, FcVector{});
    EXPECT_EQ(to.rpm, 0.0f);
}

TEST(SimState, MidpointStepIsExactForConstantAccelerationAndWritesOnlyTheMotionWords)
{
    qsSimState src;
    src.linear_momentum = {1.0f, 2.0f, 0.0f};
    src.rpm = 0.25f;
    qsSimState dst;
    // Values that the step has no reason to produce, so that any write to these words would show
    // in the checks at the end.
    dst.rpm = 7.0f;
    dst.cursor.lap_distance = 9.0f;
    // Passed as the context, which the derivative writes through. Each call overwrites it, so it
    // ends with the rpm seen by the last evaluation.
    float seenRpm = 0.0f;
    MidpointStep(src, nullptr, &seenRpm, FallingDerivative, 0.0f, 0.5f, dst);
    // Along y the speed starts at 2 and is 2 - 10 x 0.25 = -0.5 at the midpoint, so a step of 0.5
    // moves the body by -0.25. The speed at the end is 2 - 10 x 0.5 = -3.
    ExpectVectorNear(dst.position, {0.5f, 2.0f * 0.5f - 5.0f * 0.25f, 0.0f}, 1e-6f);
    ExpectVectorNear(dst.linear_momentum, {1.0f, -3.0f, 0.0f}, 1e-6f);
    EXPECT_EQ(dst.orientation, src.orientation);
    EXPECT_EQ(dst.rpm, 7.0f);
    EXPECT_EQ(dst.cursor.lap_distance, 9.0f);
    EXPECT_EQ(seenRpm, 0.25f); // the midpoint evaluation keeps src's other words
}

TEST(SimBases, PostLoadGivesEveryHullEightPoints)
{
    // Filled from a body with no points of its own and kept outside the block, because the last
    // part of the test compares padded hulls with these default corners.
    FcVector corners[8];
    {
        BodyPtr body = MakeBody();
        body->PostLoad();
        ASSERT_EQ(body->collision_points.count, 8u);
        for (u32 i = 0; i < 8; ++i) {
            corners[i] = body->collision_points[i];
        }
        const FcBoundingBox& b = body->bounds;
        EXPECT_TRUE(b.valid);
        EXPECT_EQ(b.xmin, -2.8168f);
        EXPECT_EQ(b.ymin, -2.0348f);
        EXPECT_EQ(b.zmin, -3.47f);
        EXPECT_EQ(b.xmax, 2.8168f);
        EXPECT_EQ(b.ymax, 0.0953541f);
        EXPECT_EQ(b.zmax, 3.5105f);
        // Box corner order: (---) first, (+++) seventh.
        ExpectVectorNear(corners[0], {-2.8168f, -2.0348f, -3.47f}, 1e-5f);
        ExpectVectorNear(corners[6], {2.8168f, 0.0953541f, 3.5105f}, 1e-5f);
    }

    struct Case {
        const char* what;
        std::vector<FcVector> points;
        FcBoundingBox expected;
    };
    FcBoundingBox same;
    same.Set(1, 2, 3, 1, 2, 3);
    FcBoundingBox firstEight;
    firstEight.Set(0, 0, 0, 7, 0, 0);
    FcBoundingBox padded;
    // Only the upper x limit moves, to the 10 of the first point. Two loaded points replace two
    // default corners, and since four corners touch each face of a box, the remaining six still
    // reach every other limit.
    padded.Set(-2.8168f, -2.0348f, -3.47f, 10.0f, 0.0953541f, 3.5105f);
    const Case cases[] = {
        {"eight equal points: a degenerate box at the point", std::vector<FcVector>(8, FcVector{1, 2, 3}), same},
        {"ten points: only the first eight count",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {99, 0, 0},
          {-99, 0, 0}},
         firstEight},
        {"two points: padded from the default hull", {{10, 0, 0}, {0, 0, 0}}, padded},
    };
    for (const Case& c : cases) {
        BodyPtr body = MakeBody();
        // Start from an empty list so that the case alone decides how many points PostLoad finds.
        body->collision_points.count = 0;
        for (const FcVector& p : c.points) {
            body->collision_points.Add(p);
        }
        body->PostLoad();
        // A lower bound, not an exact count, because one case loads ten points. That case checks
        // through its bounds that the points at 99 and -99 have no effect.
        ASSERT_GE(body->collision_points.count, 8u) << c.what;
        EXPECT_TRUE(body->bounds.valid) << c.what;
        EXPECT_NEAR(body->bounds.xmin, c.expected.xmin, 1e-5f) << c.what;
        EXPECT_NEAR(body->bounds.ymin, c.expected.ymin, 1e-5f) << c.what;
        EXPECT_NEAR(body->bounds.zmin, c.expected.zmin, 1e-5f) << c.what;
        EXPECT_NEAR(body->bounds.xmax, c.expected.xmax, 1e-5f) << c.what;
        EXPECT_NEAR(body->bounds.ymax, c.expected.ymax, 1e-5f) << c.what;
        EXPECT_NEAR(body->bounds.zmax, c.expected.zmax, 1e-5f) << c.what;
    }

    // The padded hull keeps the loaded points and takes the rest (and any
    // point that is not a number) from the default corners.
    BodyPtr body = MakeBody();
    SetPoints(*body, {{10, 0, 0}, {kNaN, 0, 0}, {0, 0, 0}});
    body->PostLoad();
    ASSERT_EQ(body->collision_points.count, 8u);
    EXPECT_EQ(body->collision_points[0], (FcVector{10, 0, 0}));
    // The replacement is the default corner with the same index. The valid point after it stays at
    // index 2 and does not move up to fill the gap.
    ExpectVectorNear(body->collision_points[1], corners[1], 1e-6f);
    EXPECT_EQ(body->collision_points[2], (FcVector{0, 0, 0}));
    for (u32 i = 3; i < 8; ++i) {
        ExpectVectorNear(body->collision_points[i], corners[i], 1e-6f);
    }
}

// The limits are inclusive: 2500 for linear and 1000 for angular velocity. A velocity over its
// limit, or one that is not finite, becomes zero and is not scaled back to the limit. The two are
// judged separately, so losing one leaves the other as it was.
TEST(SimBases, SetStateLimitsTheVelocities)
{
    struct Case {
        const char* what;
        FcVector momentum;
        FcVector angular;
        bool keepsLinear;
        bool keepsAngular;
    } cases[] = {
        {"2500 exactly", {2500, 0, 0}, {0, 0, 0}, true, true},
        {"2500.5 along z", {0, 0, -2500.5f}, {0, 0, 0}, false, true},
        {"1000 exactly", {0, 0, 0}, {0, 1000, 0}, true, true},
        {"1000.5", {0, 0, 0}, {1000.5f, 0, 0}, true, false},
        {"not a number", {kNaN, 0, 0}, {0, kNaN, 0}, false, false},
        {"infinite", {0, kInf, 0}, {0, 0, -kInf}, false, false},
    };
    for (const Case& c : cases) {
        BodyPtr body = MakeBody(); // mass 1, identity inertia
        qsSimState s;
        s.linear_momentum = c.momentum;
        s.angular_momentum = c.angular;
        body->SetState(s);
        EXPECT_EQ(body->velocity, c.keepsLinear ? c.momentum : FcVector{}) << c.what;
        // The momentum is cleared together with the velocity. If it stayed, the two would disagree
        // and the refused speed could return the next time velocity is derived from momentum.
        EXPECT_EQ(body->linear_momentum, c.keepsLinear ? c.momentum : FcVector{}) << c.what;
        EXPECT_EQ(body->angular_velocity, c.keepsAngular ? c.angular : FcVector{}) << c.what;
        EXPECT_EQ(body->angular_momentum, c.keepsAngular ? c.angular : FcVector{}) << c.what;
    }
}

TEST(SimBases, AngularVelocityUsesTheInertiaInWorldAxes)
{
    BodyPtr body = MakeBody();
    // Three different values on the diagonal, so that a result taken from the wrong axis gives a
    // different number.
    body->inverse_inertia.m00 = 1.0f;
    body->inverse_inertia.m11 = 0.5f;
    body->inverse_inertia.m22 = 0.25f;
    qsSimState s;
    // Nose (body z) turned onto world x: spin about world x is spin about the
    // body's z axis.
    s.orientation = Heading(1.5707964f);
    s.angular_momentum = {2.0f, 0.0f, 0.0f};
    body->SetState(s);
    // World x lies along body z here, so the factor is m22: 2 x 0.25 = 0.5. Using the inertia
    // without turning it would give 2.
    ExpectVectorNear(body->angular_velocity, {0.5f, 0.0f, 0.0f}, 1e-5f);
    s.angular_momentum = {0.0f, 2.0f, 0.0f};
    body->SetState(s);
    // A heading turns about y and leaves that axis in place, so m11 applies as it stands: 2 x 0.5
    // = 1.
    ExpectVectorNear(body->angular_velocity, {0.0f, 1.0f, 0.0f}, 1e-5f);
}

TEST(SimBases, DerivativeNormalisesForTheInertiaButNotForTheOrientationRate)
{
    BodyPtr body = MakeBody();
    body->inverse_mass = 0.5f;
    body->applied_force = {1, 2, 3};
    body->applied_torque = {4, 5, 6};
    qsSimState s;
    // With the length left in, the orientation rate about y is 0.5 x 3 x 2 = 3, where a unit
    // quaternion would give 1.5.
    s.orientation = {2.0f, 0.0f, 0.0f, 0.0f}; // twice the identity
    s.linear_momentum = {4, 0, 0};
    s.angular_momentum = {0, 3, 0};
    qsSimState d;
    // A marker: the derivative fills in the motion words only and must leave rpm as the caller set
    // it.
    d.rpm = 5.0f;
    body->ComputeDerivative(nullptr, s, d);
    // Momentum 4 times the inverse mass of 0.5.
    EXPECT_EQ(body->seen_velocity, (FcVector{2, 0, 0}));
    EXPECT_EQ(body->seen_angular_velocity, (FcVector{0, 3, 0})); // not scaled by the length of 2
    EXPECT_EQ(d.position, (FcVector{2, 0, 0}));
    EXPECT_EQ(d.linear_momentum, (FcVector{1, 2, 3}));
    EXPECT_EQ(d.angular_momentum, (FcVector{4, 5, 6}));
    // 0.5 x (0, w) ⊗ (2, 0, 0, 0): the stored length shows in the rate.
    EXPECT_EQ(d.orientation, (FcQuaternion{0, 0, 3, 0}));
    EXPECT_EQ(d.rpm, 5.0f);
}

TEST(SimBases, AdvanceFromPreviousPoseMovesAlongTheCurrentVelocities)
{
    BodyPtr body = MakeBody();
    body->previous_position = {1, 0, 0};
    body->previous_orientation = {};
    // Far from the previous pose, so a step that started from the current position would be plain
    // to see. The result is (1, 0, 0) plus half of (0, 0, 10).
    body->position = {50, 50, 50};
    body->velocity = {0, 0, 10};
    body->angular_velocity = {0, 2, 0};
    body->AdvanceFromPreviousPose(0.5f);
    EXPECT_EQ(body->position, (FcVector{1, 0, 5}));
    // Half a step of 0.5 x (0, w) ⊗ identity, then normalised.
    const float n = std::sqrt(1.0f + 0.25f);
    // Turning at 2 about y gives an orientation rate of 0.5 x 2 = 1. Half a second of that adds
    // 0.5 to y beside a w of 1, and both are then divided by the length n.
    EXPECT_NEAR(body->orientation.w, 1.0f / n, 1e-6f);
    EXPECT_NEAR(body->orientation.y, 0.5f / n, 1e-6f);
}

TEST(SimBases, SetPlacementKeepsThePreviousPoseAndSpansTheHullInTrackUnits)
{
    BodyPtr body = MakeBody();
    // A hull 2 wide, 2 high and 6 long. Its y range is 0 to 2, not centred on the body, which lets
    // the test show that the span depends on the size alone.
    SetPoints(*body, {{-1, 0, -3}, {1, 0, -3}, {1, 2, -3}, {-1, 2, -3}, {-1, 0, 3}, {1, 0, 3}, {1, 2, 3}, {-1, 2, 3}});
    body->PostLoad();
    // The pose held before the call, which SetPlacement must move into the previous pose before it
    // writes the new one.
    body->position = {5, 6, 7};
    body->orientation = {0, 0, 1, 0};
    qsSimState s;
    s.position = {1, 2, 3};
    s.cursor.offset_x = 0.25f;
    s.cursor.offset_y = 0.75f;
    s.cursor.lap_distance = 10.0f;
    body->SetPlacement(s);
    EXPECT_EQ(body->previous_position, (FcVector{5, 6, 7}));
    EXPECT_EQ(body->previous_orientation, (FcQuaternion{0, 0, 1, 0}));
    EXPECT_EQ(body->position, (FcVector{1, 2, 3}));
    const float k = TrackDistanceScale;
    // The three lower limits come first, then the three upper ones. Each lies a quarter of the
    // hull's size from the cursor, scaled to track units: 0.5 across, 0.5 up and 1.5 along.
    const float expected[6] = {0.25f - k * 0.5f, 0.75f - k * 0.5f, 10.0f - k * 1.5f,
                               0.25f + k * 0.5f, 0.75f + k * 0.5f, 10.0f + k * 1.5f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(body->track_extent[i], expected[i], 1e-6f) << i;
    }
}

TEST(SimBases, SetPlacementRefusesAPoseThatIsNotANumber)
{
    BodyPtr body = MakeBody();
    qsSimState s;
    s.position = {1, kNaN, 3};
    // An infinite component is refused just like one that is not a number.
    s.orientation = {kInf, 0, 0, 0};
    s.cursor.lap_distance = kNaN;
    s.cursor.offset_x = 3.0f;
    body->SetPlacement(s);
    EXPECT_EQ(body->position, FcVector{});
    EXPECT_EQ(body->orientation, FcQuaternion{});
    EXPECT_EQ(body->cursor.lap_distance, 0.0f);
    // The offset of 3 is a finite number, yet it does not come through either: the cursor ends
    // with the default offset.
    EXPECT_EQ(body->cursor.offset_x, 0.5f);
}

TEST(SimBases, SetPositionMovesTheCursorOnlyWithAnAISection)
{
    BodyPtr body = MakeBody();
    // The cursor has no section yet, so there is nothing to search from. The position is taken and
    // this lap distance stays.
    body->cursor.lap_distance = 4.0f;
    body->SetPosition({1, 0.5f, 25});
    EXPECT_EQ(body->position, (FcVector{1, 0.5f, 25}));
    EXPECT_EQ(body->cursor.lap_distance, 4.0f);

    // Three segments of 10 along z, a section each; the lap is 30 units long.
    qcCommonTrack* track = MakeStraightTrack(3, 1);
    qcCommonTrack* previous = qcCommonTrack::GetCurrent();
    qcCommonTrack::SetCurrent(track);
    // Start in the first section, so that a move to z = 15 has to walk on to the second, which
    // runs from 10 to 20 and puts t at 0.5.
    body->cursor.p_segment = track->segments[0]->GetFirstAISegment();
    body->SetPosition({1, 0.5f, 15});
    EXPECT_EQ(body->cursor.p_segment, track->segments[1]->GetFirstAISegment());
    EXPECT_NEAR(body->cursor.t, 0.5f, 1e-5f);
    EXPECT_NEAR(body->cursor.lap_distance, 15.0f * TrackDistanceScale, 1e-5f);
    // The last section closes the lap: its end is the lap length.
    body->SetPosition({1, 0.5f, 27.5f});
    EXPECT_EQ(body->cursor.p_segment, track->segments[2]->GetFirstAISegment());
    EXPECT_NEAR(body->cursor.lap_distance, 27.5f * TrackDistanceScale, 1e-5f);
    // The body outlives the track in this test, so its cursor must let go of the section, and the
    // earlier track must be current again, before the track is destroyed.
    body->cursor.p_segment = nullptr;
    qcCommonTrack::SetCurrent(previous);
    track->Destroy();
}

TEST(SimBases, TheWorldInertiaKeptFromSetStateAnswersAsWorkingItOutAgain)
{
    const auto prepare = [](tRecordingBody& body, float m11) {
        // Unequal diagonal values and a term off the diagonal make the world inertia depend on the
        // orientation, so a stale one would change the result.
        body.inverse_inertia.m00 = 1.0f;
        body.inverse_inertia.m01 = 0.125f;
        body.inverse_inertia.m11 = m11;
        body.inverse_inertia.m22 = 0.25f;
    };
    qsSimState s;
    s.orientation = NormalisedOrIdentity({0.9f, 0.1f, -0.3f, 0.2f});
    s.angular_momentum = {1.5f, -2.0f, 0.75f};
    // Compares bit patterns, which is stricter than comparing floats: 0 and -0 would count as
    // equal there.
    const auto bits = [](const FcVector& v) {
        return std::array<u32, 3>{std::bit_cast<u32>(v.x), std::bit_cast<u32>(v.y), std::bit_cast<u32>(v.z)};
    };
    // A body that has taken the state, and fresh ones that work it out.
    BodyPtr kept = MakeBody();
    // The first pass works the inertia out, the second repeats it unchanged, and the third changes
    // m11 under the same orientation. A result kept by orientation alone would be wrong in the
    // third.
    for (float m11 : {0.5f, 0.5f, 0.75f}) {
        prepare(*kept, m11);
        kept->SetState(s);
        BodyPtr fresh = MakeBody();
        prepare(*fresh, m11);
        fresh->SetState(s);
        EXPECT_EQ(bits(kept->angular_velocity), bits(fresh->angular_velocity)) << m11;
        qsSimState d;
        kept->ComputeDerivative(nullptr, s, d);
        // This body never took the state through SetState, so its derivative has no kept result to
        // draw on.
        BodyPtr other = MakeBody();
        prepare(*other, m11);
        other->ComputeDerivative(nullptr, s, d);
        EXPECT_EQ(bits(kept->seen_angular_velocity), bits(other->seen_angular_velocity)) << m11;
    }
    // Another orientation, then the first again.
    qsSimState turned = s;
    turned.orientation = NormalisedOrIdentity({0.2f, 0.9f, 0.1f, -0.4f});
    BodyPtr fresh = MakeBody();
    // Must match the inertia that the last pass of the loop above left in the kept body.
    prepare(*fresh, 0.75f);
    // The kept body reaches the turned state with the first one behind it, so it has to drop what
    // it kept, and then has to do so again on the way back.
    for (const qsSimState* state : {&turned, &s}) {
        kept->SetState(*state);
        fresh->SetState(*state);
        EXPECT_EQ(bits(kept->angular_velocity), bits(fresh->angular_velocity));
    }
}
