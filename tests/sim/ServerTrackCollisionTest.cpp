// The server track's collision passes: which pairs of bodies are answered
// and how they are pushed apart, which sweeps reach the track's triangles and
// whose response they get, and that no capacity limits what is answered.
#include "sim/server/qcServerTrack.h"

#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/qiRigidBodySim.h"
#include "tests/sim/BladeTestSupport.h"
#include "tests/sim/CollisionTestSupport.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// A body that is not a blade: it keeps the contacts handed to it and where
// it was when it got them; its step drops it by `fall`.
class tsTrackBody : public qiRigidBodySim {
    FC_DECLARE_CLASS(tsTrackBody);

public:
    // The position is copied at the time of the call, because the body can move again afterwards.
    struct Contact {
        qsTrackContact contact;
        FcVector position;
    };

    void Update(const qsSimFrame& frame, bool) override
    {
        if (log != nullptr) {
            log->push_back(kStepped);
        }
        // The old pose is saved before the move; the track pass sweeps from the previous pose to
        // the current one, and without this the body would count as standing still.
        previous_position = position;
        previous_orientation = orientation;
        position.y -= fall;
        // Velocity agrees with the move just made: a fall of 4 in 0.1 seconds is -40 along y.
        velocity = {0.0f, -fall / frame.dt, 0.0f};
    }
    void Integrate(const qcYoke*, const qsSimState&, qsSimState&, const qsSimFrame&, bool) override {}
    void ComputeForces(const qcYoke*, const qsSimState&, const FcVector&, const FcVector&, FcVector&,
                       FcVector&) override
    {
    }
    void CollideWithSegment(const qsTrackContact& contact, bool& out) override
    {
        contacts.push_back({contact, position});
        // Reports the contact as handled but leaves position and velocity alone, so tests see the
        // body just as the pass left it.
        out = true;
        if (log != nullptr) {
            log->push_back(contact.segment->index);
        }
    }

    // Steps log kStepped, contacts their segment's index.
    static constexpr u32 kStepped = 1000;
    std::vector<Contact> contacts;
    // Shared by several bodies and owned by the test; null means this body logs nothing. One
    // common list is what makes the order between bodies visible.
    std::vector<u32>* log = nullptr;
    float fall = 0.0f;
};

FC_DEFINE_CLASS(tsTrackBody, qiRigidBodySim, GetGameModule) {}

namespace {

// Tracks are released through Destroy, not delete, so the smart pointer needs this deleter.
struct TrackDeleter {
    void operator()(qcServerTrack* track) const { track->Destroy(); }
};
using TrackPtr = std::unique_ptr<qcServerTrack, TrackDeleter>;

// A cube of side 1 as the hull, its bottom at the body's origin.
void SmallHull(qiSim& sim)
{
    sim.collision_points.count = 0;
    // The three low bits of i choose the side on x, y and z. For example i = 5 sets bits 0 and 2
    // and gives 0.5, 0, 0.5.
    for (u32 i = 0; i < qiSim::kHullPoints; ++i) {
        sim.collision_points.Add({(i & 1) != 0 ? 0.5f : -0.5f, (i & 2) != 0 ? 1.0f : 0.0f,
                                  (i & 4) != 0 ? 0.5f : -0.5f});
    }
    // Runs after the new points are in place, so whatever it works out from the hull sees the cube
    // and not the earlier points.
    sim.PostLoad();
}

// Moves the body from `from` to `to` over the step just taken.
void Sweep(qiRigidBodySim& body, const FcVector& from, const FcVector& to, float dt)
{
    body.previous_position = from;
    // Both orientations are identity, so the hull moves in a straight line without turning and hit
    // times can be worked out by hand.
    body.previous_orientation = FcQuaternion{};
    body.position = to;
    body.orientation = FcQuaternion{};
    // From y = 2 to y = -2 in 0.1 seconds this gives -40 along y.
    body.velocity = (to - from) * (1.0f / dt);
    // Momentum is stored beside velocity and has to be set with it, or an impulse would start from
    // a stale value.
    body.linear_momentum = body.velocity * body.mass;
}

// The straight test track (segments 10 long along z, floor y = 0 across
// x 0..2) as the current common track.
class StraightTrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current track is global state; it is remembered here and put back in TearDown so
        // that other tests do not see this one.
        m_previous = qcCommonTrack::GetCurrent();
        common = MakeStraightTrack(4, 1);
        qcCommonTrack::SetCurrent(common);
        track.reset(qcServerTrack::Create());
    }
    void TearDown() override
    {
        // The server track goes first, while the common track and its segments still exist.
        track.reset();
        qcCommonTrack::SetCurrent(m_previous);
        common->Destroy();
    }

    tsTrackBody* AddBody(u32 segment, const FcVector& from, const FcVector& to)
    {
        tsTrackBody* body = tsTrackBody::Create();
        SmallHull(*body);
        body->position = from;
        track->AddSim(body);
        // Set after AddSim, so the segment chosen by the test stands whatever adding the body did
        // to it.
        body->segment = common->segments[segment];
        // Also comes after AddSim, so the sweep's start and end are the last values written before
        // the pass.
        Sweep(*body, from, to, kDt);
        return body;
    }

    static constexpr float kDt = 0.1f;
    qcCommonTrack* common = nullptr;
    TrackPtr track;

private:
    qcCommonTrack* m_previous = nullptr;
};

}  // namespace

TEST_F(StraightTrack, ABodyThatSweepsThroughTheFloorGetsTheContactAtTheMomentOfTheHit)
{
    tsTrackBody* body = AddBody(0, {1, 2, 5}, {1, -2, 5});
    track->CollideWithTrack(kDt);
    ASSERT_EQ(body->contacts.size(), 1u);
    const qsTrackContact& c = body->contacts[0].contact;
    EXPECT_EQ(c.segment, common->segments[0]);
    // The cube's bottom is at the body's origin, so it meets y = 0 halfway between 2 and -2.
    EXPECT_NEAR(c.t, 0.5f, 1e-5f);
    ExpectNearVector(c.normal, {0, 1, 0});
    EXPECT_NEAR(c.point.y, 0.0f, 1e-5f);
    // Brought back to the moment of the hit before its answer.
    ExpectNearVector(body->contacts[0].position, {1, 0, 5});
    EXPECT_EQ(track->GetCounts().track_contacts, 1u);
    // This body is no blade, and the pass counts no ground contact for it; the blade test below
    // expects one.
    EXPECT_EQ(track->GetCounts().ground_contacts, 0u);
}

TEST_F(StraightTrack, BodiesThatDidNotMoveOrDoNotTouchTheTrackGetNoContact)
{
    tsTrackBody* still = AddBody(0, {1, 0.5f, 5}, {1, 0.5f, 5});
    // Moves down but ends with its bottom at y = 3, well above the floor.
    tsTrackBody* above = AddBody(1, {1, 5, 15}, {1, 3, 15});
    // The same sweep that gives a contact in the test above; here just the flag cleared on the
    // next line prevents it.
    tsTrackBody* ghost = AddBody(2, {1, 2, 25}, {1, -2, 25});
    ghost->collides_with_track = false;
    track->CollideWithTrack(kDt);
    EXPECT_TRUE(still->contacts.empty());
    EXPECT_TRUE(above->contacts.empty());
    EXPECT_TRUE(ghost->contacts.empty());
    EXPECT_EQ(track->GetCounts().track_contacts, 0u);
}

TEST_F(StraightTrack, BodiesAreAnsweredSegmentBySegmentAndNoneIsLeftOutBeyondTheReservedRoom)
{
    // More bodies than the pass reserves room for, spread over three
    // segments in the order added.
    std::vector<u32> log;
    const u32 bodies = 3 * qcServerTrack::kReservedBodies;
    const u32 segments[3] = {2, 0, 1};
    for (u32 i = 0; i < bodies; ++i) {
        const u32 segment = segments[i % 3];
        // Spreads the bodies from 1 up to just under 9 units into their 10-long segment, so none
        // sits on a border. In segment 2 they start at z = 21 and stay below 29.
        const float z = 10.0f * segment + 1.0f + 8.0f * static_cast<float>(i) / bodies;
        AddBody(segment, {1, 2, z}, {1, -2, z})->log = &log;
    }
    track->CollideWithTrack(kDt);
    // Each body logs once per contact, so the size shows that none was left out and none was
    // answered twice.
    ASSERT_EQ(log.size(), bodies);
    // The bodies were added in the segment order 2, 0, 1, so a sorted log can only come from going
    // through the segments in order.
    EXPECT_TRUE(std::is_sorted(log.begin(), log.end()));
    EXPECT_EQ(track->GetCounts().track_contacts, bodies);
    EXPECT_EQ(track->GetCounts().dropped, 0u);
}

TEST_F(StraightTrack, AFrameStepsEveryBodyBeforeTheTrackPassAnswersAny)
{
    std::vector<u32> log;
    for (u32 segment : {2u, 0u, 3u}) {
        // Start and end are the same, so the sweep through the floor has to come from the body's
        // own step within the frame: from y = 2 down to -2.
        const FcVector at{1, 2, 10.0f * segment + 5};
        tsTrackBody* body = AddBody(segment, at, at);
        body->fall = 4.0f;
        body->log = &log;
    }
    track->Update(qsSimFrame::FromSeconds(kDt), false, nullptr);
    // All three steps come first. Stepping and answering body by body would mix the two kinds of
    // entry. The contacts follow in segment order 0, 2, 3, although segment 2 was added first.
    const std::vector<u32> expected = {tsTrackBody::kStepped, tsTrackBody::kStepped, tsTrackBody::kStepped, 0, 2, 3};
    EXPECT_EQ(log, expected);
}

TEST_F(StraightTrack, TrianglesBeyondTheReservedRoomAreTestedToo)
{
    // Segment 0's floor comes after more triangles than the pass reserves:
    // copies of segment 3's floor, far from the body.
    qcTrackSegment& segment = *common->segments[0];
    // A copy, not a reference: the next line empties the segment's own array, and the floor is
    // added back from here.
    const FcArray<qsCollisionTriangle> floor = segment.collision_tris;
    segment.collision_tris.count = 0;
    // Segment 3 lies at z 30 to 40, so these triangles cannot be hit at z = 5. They just fill the
    // list ahead of the real floor.
    for (u32 i = 0; i < qcServerTrack::kReservedTriangles + 50; ++i) {
        segment.collision_tris.Add(common->segments[3]->collision_tris[i % 2]);
    }
    for (const qsCollisionTriangle& triangle : floor) {
        segment.collision_tris.Add(triangle);
    }
    tsTrackBody* body = AddBody(0, {1, 2, 5}, {1, -2, 5});
    track->CollideWithTrack(kDt);
    ASSERT_EQ(body->contacts.size(), 1u);
    EXPECT_NEAR(body->contacts[0].contact.t, 0.5f, 1e-5f);
    EXPECT_EQ(track->GetCounts().dropped, 0u);
}

TEST_F(StraightTrack, ABladeGetsTheTriangleResponseAndItsGroundUnlessTheSwitchTurnsTheResponseOff)
{
    ScopedPhysicsModel model;
    for (bool responseOff : {false, true}) {
        // Created anew in each round, so a switch turned on in one round does not reach beyond it.
        ScopedSwitches switches;
        if (responseOff) {
            GetDefaultSwitchSet().TurnOn(qcServerTrack::kSwitchNoBladeTriangleCollisions);
        }
        BladePtr blade = MakeLoadedBlade();
        SmallHull(*blade);
        blade->position = {1, 2, 5};
        track->AddSim(blade.get());
        blade->segment = common->segments[0];
        // The cursor has to point into the same segment as the blade itself, since both are set by
        // hand here.
        blade->cursor.p_segment = common->segments[0]->GetFirstAISegment();
        Sweep(*blade, {1, 2, 5}, {1, -2, 5}, kDt);
        blade->ground_distance = 20.0f;
        // Taken before the pass: -40 along y, the speed the response is compared with.
        const FcVector falling = blade->velocity;
        track->CollideWithTrack(kDt);
        // Expected in both rounds: the switch takes away the response, not the detection or its
        // count.
        EXPECT_EQ(track->GetCounts().track_contacts, 1u);
        EXPECT_EQ(track->GetCounts().ground_contacts, 1u);
        if (responseOff) {
            EXPECT_EQ(blade->velocity, falling);
        } else {
            EXPECT_GT(blade->velocity.y, falling.y) << "no longer falling into the floor";
        }
        // The ground probe ran: its record is no longer "no ground".
        EXPECT_TRUE(std::isfinite(blade->ground_distance));
        // The blade is owned by the pointer in this loop and dies at the end of the round, so the
        // track must let go of it first.
        track->RemoveSim(blade.get());
    }
}

namespace {

// Two blades on a flat floor for the sim-sim pass.
class BladePair : public ::testing::Test {
protected:
    void SetUp() override
    {
        track.reset(qcServerTrack::Create());
        a = MakeLoadedBlade();
        b = MakeLoadedBlade();
        track->AddSim(a.get());
        track->AddSim(b.get());
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, the blades before the track, so the track would
        // be left with dangling pointers if they were not removed here.
        track->RemoveSim(a.get());
        track->RemoveSim(b.get());
    }

    static void Set(qcBladeSim& blade, const FcVector& p, const FcVector& v)
    {
        PlaceBlade(blade, p, FcQuaternion{}, v, 5.0f);
        // The push is taken in the plane of this normal; with y as up, it can move blades along x
        // and z but not in height.
        blade.surface_normal = {0, 1, 0};
    }

    ScopedPhysicsModel model;
    TrackPtr track;
    BladePtr a;
    BladePtr b;
};

}  // namespace

TEST_F(BladePair, OverlappingBladesClosingOnEachOtherArePushedApartInTheirGroundPlane)
{
    // At the same centre the normal becomes +z (the nudge) and the push is
    // 0.70710677 x (rA + rB), half to each.
    Set(*a, {0, 5, 0}, {0, 0, -10});
    Set(*b, {0, 5, 0}, {0, 0, 10});
    // Half the box diagonal of one blade, doubled for rA + rB because both blades are loaded
    // alike. If the half diagonal were 3, r would be 6, the push 4.243 and each blade's share
    // 2.121.
    const float r = 2.0f * FcVector{(a->bounds.xmax - a->bounds.xmin) * 0.5f, (a->bounds.ymax - a->bounds.ymin) * 0.5f,
                                    (a->bounds.zmax - a->bounds.zmin) * 0.5f}
                               .Length();
    track->CollideSims();
    EXPECT_EQ(track->GetCounts().sim_pairs, 1u);
    EXPECT_NEAR(a->position.z, 0.70710677f * r * 0.5f, 1e-4f);
    EXPECT_NEAR(b->position.z, -0.70710677f * r * 0.5f, 1e-4f);
    EXPECT_EQ(a->position.y, 5.0f);
    EXPECT_EQ(b->position.x, 0.0f);
}

TEST_F(BladePair, PairsThatSeparateOrDoNotTakePartAreLeftAlone)
{
    struct Case {
        const char* what;
        FcVector pa, va, pb, vb;
        u32 flags_b;
        bool eliminated_b;
    } cases[] = {
        {"separating", {0, 5, 0}, {0, 0, 10}, {0, 5, 3}, {0, 0, 20}, 0, false},
        {"far apart", {0, 5, 0}, {0, 0, 10}, {0, 5, 50}, {0, 0, -10}, 0, false},
        {"destroyed", {0, 5, 0}, {0, 0, 10}, {0, 5, 3}, {0, 0, -10}, qcBladeSim::kDestroyed, false},
        {"eliminated, back on the track", {0, 5, 0}, {0, 0, 10}, {0, 5, 3}, {0, 0, -10}, qcBladeSim::kEliminated,
         false},
    };
    for (const Case& c : cases) {
        // Both blades are placed anew in each round, so no case depends on what the one before it
        // did.
        Set(*a, c.pa, c.va);
        Set(*b, c.pb, c.vb);
        // The flag bit and the separate bool are both assigned every time. They are independent:
        // the flag with the bool false excludes the blade, the flag with the bool true does not.
        b->state_flags = c.flags_b;
        b->eliminated = c.eliminated_b;
        track->CollideSims();
        EXPECT_EQ(track->GetCounts().sim_pairs, 0u) << c.what;
        EXPECT_EQ(a->position, c.pa) << c.what;
        EXPECT_EQ(b->position, c.pb) << c.what;
        EXPECT_EQ(a->velocity, c.va) << c.what;
    }
    // Eliminated and not yet back: it still collides.
    Set(*a, {0, 5, 0}, {0, 0, 10});
    Set(*b, {0, 5, 3}, {0, 0, -10});
    b->state_flags = qcBladeSim::kEliminated;
    b->eliminated = true;
    track->CollideSims();
    EXPECT_EQ(track->GetCounts().sim_pairs, 1u);
}

TEST_F(BladePair, BladesStackedAlongTheirUpAreNotPushed)
{
    // The blades close at 20 along y, which is also the surface normal. The pair is counted, but
    // the push has no part left in the ground plane, so both positions stay exact.
    Set(*a, {0, 5, 0}, {0, 10, 0});
    Set(*b, {0, 6, 0}, {0, -10, 0});
    track->CollideSims();
    EXPECT_EQ(track->GetCounts().sim_pairs, 1u);
    EXPECT_EQ(a->position, (FcVector{0, 5, 0}));
    EXPECT_EQ(b->position, (FcVector{0, 6, 0}));
}

TEST_F(BladePair, AgainstAnotherBodyTheImpulseChangesBothButOnlyTheBladeMoves)
{
    // Leaves a single possible pair, blade and body. TearDown removes b once more, so RemoveSim
    // has to accept a body that is no longer on the track.
    track->RemoveSim(b.get());
    tsTrackBody* body = tsTrackBody::Create();
    SmallHull(*body);
    body->mass = 10.0f;
    // Mass and inverse mass are separate fields and have to be set together, because the impulse
    // divides by the sum of the inverses.
    body->inverse_mass = 0.1f;
    body->position = {0, 5, 1};
    body->previous_position = body->position;
    body->velocity = {0, 0, -5};
    body->linear_momentum = body->velocity * body->mass;
    track->AddSim(body);
    Set(*a, {0, 5, 0}, {0, 0, 20});
    // The momenta before the pass; the expected values below are these plus or minus the same
    // impulse, so the total is unchanged.
    const FcVector pa = a->linear_momentum;
    const FcVector pb = body->linear_momentum;

    track->CollideSims();
    EXPECT_EQ(track->GetCounts().sim_pairs, 1u);
    // The normal runs from the body's box centre to the blade's.
    const FcVector centreA = FcVector{0, 5, 0} + FcVector{(a->bounds.xmin + a->bounds.xmax) * 0.5f,
                                                          (a->bounds.ymin + a->bounds.ymax) * 0.5f,
                                                          (a->bounds.zmin + a->bounds.zmax) * 0.5f};
    // The cube reaches from the body's origin to 1 above it, so its centre is at y = 5.5.
    FcVector n = centreA - FcVector{0, 5.5f, 1};
    n.Normalise();
    // The blade moves at 20 and the body at -5 along z, a relative velocity of 25. The normal
    // points back towards the blade, so the product is negative while they close.
    const float closing = FcVector{0, 0, 25}.Dot(n);
    // Dividing by the summed inverse masses makes the relative velocity along the normal change by
    // -1.1 times the closing speed. A closing speed of -25 thus ends as +2.5: the two part at a
    // tenth of the speed.
    const float impulse = -1.1f * closing / (a->inverse_mass + body->inverse_mass);
    ExpectVectorNear(a->linear_momentum, pa + n * impulse, 1e-2f);
    ExpectVectorNear(body->linear_momentum, pb - n * impulse, 1e-2f);
    ExpectVectorNear(body->velocity, body->linear_momentum * 0.1f, 1e-4f);
    // The impulse reached the body, but the positional push did not; compared exactly for that
    // reason.
    EXPECT_EQ(body->position, (FcVector{0, 5, 1}));
    EXPECT_NE(a->position, (FcVector{0, 5, 0}));
    // Removed before it is destroyed, so the track does not keep a pointer to it.
    track->RemoveSim(body);
    body->Destroy();
}

TEST_F(BladePair, TheSwitchTurnsTheSimPassOffInTheFrame)
{
    ScopedSwitches switches;
    ScopedLapLength lap(100.0f);
    // The round with the pass on comes first, so a count of 1 left over from it would show up in
    // the round that expects 0.
    for (bool off : {false, true}) {
        (off ? GetDefaultSwitchSet().TurnOn(qcServerTrack::kSwitchNoSimCollisions)
             : GetDefaultSwitchSet().TurnOff(qcServerTrack::kSwitchNoSimCollisions));
        // The frame moves the blades, so both rounds need the same starting positions and speeds.
        Set(*a, {0, 5, 0}, {0, 0, 10});
        Set(*b, {0, 5, 3}, {0, 0, -10});
        a->ai_flags = b->ai_flags = 0;
        // At a closing speed of 20 the blades come about 0.33 nearer in this step, so they start 3
        // apart and are still closing when the pass runs.
        track->Update(qsSimFrame::FromSeconds(1.0f / 60.0f), false, nullptr);
        EXPECT_EQ(track->GetCounts().sim_pairs, off ? 0u : 1u);
    }
}
