/*
 * Feeds a blade proxy received states, frame times and hand-filled snapshot rings, and checks what
 * it then displays. A received state goes into the ring, or straight to the display when
 * prediction is off; Update then moves the clock and blends the ring's two middle snapshots. For a
 * local blade the proxy also stores its inputs and replays them through LocalStep, which a
 * recording subclass replaces to capture the step lengths. Most tests set clock, keyframe_clock
 * and the ring by hand before running one frame, so the blend factor is known in advance.
 */
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/sim/GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Session state is global: every test starts from a live race on this
// console and leaves it so.
class BladeProxyMotion : public ::testing::Test {
protected:
    void SetUp() override { ProxySessionView() = sProxySessionView{}; }
    void TearDown() override { ProxySessionView() = sProxySessionView{}; }
};

// Records the frame times a replay steps with instead of simulating.
class StepRecordingProxy : public qcBladeProxy {
public:
    // Leaves out as the caller passed it, so with this class only the step lengths and snapshot
    // times can be checked, not simulated positions.
    void LocalStep(bool resolveGround, qcBladeSim& sim, const qcYoke& controls, const float* frame,
                   qsBladeSnapshot& out) override
    {
        steps.push_back(frame[0]);
    }
    // One entry per LocalStep call, in call order, in seconds.
    std::vector<float> steps;
};

// Position and velocity lie on the x axis alone and the other members keep their defaults, so a
// test can follow a state by one number.
qsBladeState StateAt(float x, float vx = 0.0f)
{
    qsBladeState s;
    s.position = {x, 0.0f, 0.0f};
    s.velocity = {vx, 0.0f, 0.0f};
    return s;
}

void RunFrame(qcBladeProxy& proxy, float dt)
{
    // A frame is a pair: its length in seconds and the inverse of that. For a zero length the
    // inverse is capped at FLT_MAX, as dividing would give infinity.
    const float frame[2] = {dt, dt > 0.0f ? 1.0f / dt : FLT_MAX};
    proxy.Update(frame);
}

// The ring's times from the oldest to the newest.
std::vector<float> RingTimes(const qcBladeProxy& proxy)
{
    std::vector<float> times;
    // The test runs before the decrement, so four snapshots give ages 3, 2, 1, 0, and an empty
    // ring gives no pass even though age is unsigned.
    for (u32 age = proxy.snapshots.count; age-- > 0;) {
        times.push_back(proxy.snapshots.FromNewest(age).time);
    }
    return times;
}

// Four snapshots at the given times with x = the index, in order.
void FillRing(qcBladeProxy& proxy, const float (&times)[4])
{
    // Once cleared and filled, index i sits at FromNewest(3 - i): S1 is FromNewest(2) with x = 1,
    // and S2 is FromNewest(1) with x = 2. Those are the two the display is blended from.
    proxy.snapshots.Clear();
    for (u32 i = 0; i < 4; ++i) {
        proxy.snapshots.Push(qsBladeSnapshot{StateAt(static_cast<float>(i)), times[i]});
    }
}

} // namespace

TEST_F(BladeProxyMotion, FirstStatePadsTheRingBehindIt)
{
    qcBladeProxy* proxy = qcBladeProxy::Create();
    ASSERT_NE(proxy, nullptr);
    ASSERT_TRUE(proxy->prediction);
    proxy->ReceiveState(StateAt(7.0f), 10.0f);
    // The padding goes back in steps of 0.5, so the oldest is 10 - 3 x 0.5 = 8.5. These times are
    // exact in binary, which allows comparing with ==.
    EXPECT_EQ(RingTimes(*proxy), (std::vector<float>{8.5f, 9.0f, 9.5f, 10.0f}));
    EXPECT_EQ(proxy->display_state.position.x, 7.0f);
    proxy->Destroy();
}

TEST_F(BladeProxyMotion, WithoutPredictionEachStateIsShownAsItComes)
{
    qcBladeProxy* proxy = qcBladeProxy::Create();
    // Must be cleared before the first state comes, or that state would go into the ring.
    proxy->prediction = false;
    qsBladeState state = StateAt(3.0f, 4.0f);
    state.throttle = 0.75f;
    proxy->ReceiveState(state, 1.0f);
    EXPECT_EQ(proxy->snapshots.count, 0u);
    EXPECT_EQ(proxy->display_state.position.x, 3.0f);
    EXPECT_EQ(proxy->display_state.throttle, 0.75f);

    // In the intro only the pose is taken: the scripted controls stay.
    ProxySessionView().client_state = sProxySessionView::kStateIntro;
    state = StateAt(5.0f);
    // Differs from the 0.75 already held, so a copied throttle would show.
    state.throttle = 0.25f;
    proxy->ReceiveState(state, 2.0f);
    EXPECT_EQ(proxy->display_state.position.x, 5.0f);
    EXPECT_EQ(proxy->display_state.throttle, 0.75f);
    proxy->Destroy();
}

TEST_F(BladeProxyMotion, InterpolationBetweenTheMiddleSnapshots)
{
    // A quaternion holds half the angle: for 90 degrees both w and y are cos 45 = sin 45 =
    // sqrt(0.5).
    const float h = std::sqrt(0.5f);
    const FcQuaternion quarterTurn{h, 0.0f, h, 0.0f};  // 90 degrees about y
    struct Case {
        const char* name;
        float times[4];
        float elapsed;        // clock - keyframe_clock
        float expectAlpha;    // read back from the slerp's angle
        float expectX;
    } cases[] = {
        // Half an interval on: alpha 0.5, x half way from S1 (1) to S2 (2).
        {"rising", {0.0f, 1.0f, 2.0f, 3.0f}, 0.5f, 0.5f, 1.5f},
        // A replay running backwards: keys reversed, display time falling.
        {"falling", {3.0f, 2.0f, 1.0f, 0.0f}, 0.5f, 0.5f, 1.5f},
        // Past the interval alpha stays 1, the display time at S2's.
        {"beyond", {0.0f, 1.0f, 2.0f, 3.0f}, 4.0f, 1.0f, 2.0f},
        // The middle two at one time: alpha 1, position from S1 alone.
        {"equal", {0.0f, 1.0f, 1.0f, 3.0f}, 0.5f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qcBladeProxy* proxy = qcBladeProxy::Create();
        FillRing(*proxy, c.times);
        // S1 keeps the default orientation, so the displayed angle is alpha times 90 degrees and
        // alpha can be read back from it.
        proxy->snapshots.FromNewest(1).state.orientation = quarterTurn;  // S2
        proxy->keyframe_clock = 0.0f;
        // Update adds the frame to the clock before blending, so the clock starts one frame short:
        // 0.484 + 0.016 gives the wanted 0.5.
        proxy->clock = c.elapsed - 0.016f;
        RunFrame(*proxy, 0.016f);

        // The envelopes' Hermite weights come from a table: within 1e-3.
        EXPECT_NEAR(proxy->display_state.position.x, c.expectX, 1e-3f);
        // w is the cosine of half the angle. Rounding can lift it just above 1, where acos gives
        // NaN, hence the min. At alpha 0.5, w is about 0.924 and the angle 0.785, half of 90
        // degrees.
        const float angle = 2.0f * std::acos(std::min(1.0f, proxy->display_state.orientation.w));
        EXPECT_NEAR(angle, c.expectAlpha * 1.5707964f, 1e-4f);
        proxy->Destroy();
    }
}

TEST_F(BladeProxyMotion, SlerpTakesTheShorterArc)
{
    const float h = std::sqrt(0.5f);
    const FcQuaternion zero{};
    const FcQuaternion ninety{h, 0.0f, h, 0.0f};
    // A quaternion and its negation are the same rotation, but blending towards this one without
    // changing its sign would go the long way round.
    const FcQuaternion ninetyNegated{-h, 0.0f, -h, 0.0f};
    for (const FcQuaternion& end : {ninety, ninetyNegated}) {
        const FcQuaternion half = SlerpShorter(zero, end, 0.5f);
        // Half way to 90 degrees is a turn of 45, and its quaternion holds half of that: 22.5
        // degrees, or 0.3926991.
        EXPECT_NEAR(half.w, std::cos(0.3926991f), 1e-6f);
        EXPECT_NEAR(half.y, std::sin(0.3926991f), 1e-6f);
    }
    // Between equal ends the angle is 0, and the usual slerp weights would divide by its sine.
    const FcQuaternion same = SlerpShorter(ninety, ninety, 0.3f);
    EXPECT_NEAR(same.w, h, 1e-6f);
    EXPECT_NEAR(same.y, h, 1e-6f);
}

TEST_F(BladeProxyMotion, AFrameWithoutElapsedTimeKeepsThePicture)
{
    qcBladeProxy* proxy = qcBladeProxy::Create();
    FillRing(*proxy, {0.0f, 1.0f, 2.0f, 3.0f});
    // The ring's x runs from 0 to 3, so no blend of it could give 42: if the value survives, the
    // display was not written.
    proxy->display_state.position.x = 42.0f;
    proxy->keyframe_clock = 5.0f;
    proxy->clock = 5.0f;
    RunFrame(*proxy, 0.0f);
    EXPECT_EQ(proxy->display_state.position.x, 42.0f);
    proxy->Destroy();
}

TEST_F(BladeProxyMotion, ScalarsBlendOrComeFromTheNewerSnapshot)
{
    qcBladeProxy* proxy = qcBladeProxy::Create();
    FillRing(*proxy, {0.0f, 1.0f, 2.0f, 3.0f});
    // These refer to the ring's own entries, so writing through them changes what the next frame
    // blends.
    qsBladeState& s1 = proxy->snapshots.FromNewest(2).state;
    qsBladeState& s2 = proxy->snapshots.FromNewest(1).state;
    s1.throttle = 0.2f;
    s2.throttle = 0.6f;
    s1.high_gear = false;
    s2.high_gear = true;
    s1.power_uses = 1;
    s2.power_uses = 2;
    // Lands at alpha 0.5: throttle is 0.2 + 0.5 x 0.4 = 0.4, while the gear and the power count
    // are taken whole from S2.
    proxy->clock = 0.5f - 0.016f;
    RunFrame(*proxy, 0.016f);
    EXPECT_NEAR(proxy->display_state.throttle, 0.4f, 1e-6f);
    EXPECT_TRUE(proxy->display_state.high_gear);
    EXPECT_EQ(proxy->display_state.power_uses, 2u);
    proxy->Destroy();
}

TEST_F(BladeProxyMotion, TopSpeedIgnoresFallingAndAbsurdSpeeds)
{
    struct Case {
        FcVector velocity;
        // Top speed is the velocity's length times 2.25, so 100 gives 225.
        float expect;
    } cases[] = {
        {{0.0f, 0.0f, 100.0f}, 225.0f},
        {{0.0f, -401.0f, 0.0f}, 0.0f},   // falling faster than 400: never counts
        {{0.0f, 0.0f, 5000.0f}, 0.0f},   // 11250 mph is no speed
    };
    for (const Case& c : cases) {
        qcBladeProxy* proxy = qcBladeProxy::Create();
        // With prediction off the state is shown at once, and top_speed is read without running a
        // frame.
        proxy->prediction = false;
        qsBladeState s;
        s.velocity = c.velocity;
        proxy->ReceiveState(s, 0.0f);
        EXPECT_NEAR(proxy->top_speed, c.expect, 1e-3f);
        proxy->Destroy();
    }
}

TEST_F(BladeProxyMotion, EventsLatchUntilTaken)
{
    qcBladeProxy* proxy = qcBladeProxy::Create();
    qsBladeState s;
    s.gesture = 4;
    s.accurate_event_timestamp = 1.5f;
    proxy->ReceiveState(s, 1.0f);
    EXPECT_EQ(proxy->event_gesture, 4);
    EXPECT_EQ(proxy->event_priority, 1);
    EXPECT_EQ(proxy->event_time, 1.5f);

    // The first gesture has not been taken yet, so this one must not replace it.
    s.gesture = 2;
    s.flags.bits = qsBladeState::kFlagExploding;
    s.accurate_event_timestamp = 2.5f;
    proxy->ReceiveState(s, 2.0f);
    EXPECT_EQ(proxy->event_gesture, 4);
    EXPECT_EQ(proxy->event_flags, qsBladeState::kFlagExploding);
    // The exploding flag raises the priority from 1 to 3 and brings its own time, although the
    // gesture kept is still the first one.
    EXPECT_EQ(proxy->event_priority, 3);
    EXPECT_EQ(proxy->event_time, 2.5f);
    proxy->Destroy();
}

TEST_F(BladeProxyMotion, ReplayCoversTheOneWayLatency)
{
    struct Case {
        const char* name;
        // A round trip in milliseconds; the replay uses half of it, L = ping_ms / 2000 seconds.
        u32 ping_ms;
        u32 stored;
        // Step lengths from the oldest replayed input to the newest. For "two inputs" the last is
        // 0.05 - 2 x 0.016 = 0.018, longer than its own frame.
        std::vector<float> expect;
    } cases[] = {
        // 100 ms round trip: 0.05 one way; three 0.016 frames fit, the
        // newest is replayed only for what is left.
        {"ping 100", 100, 10, {0.016f, 0.016f, 0.002f}},
        {"ping 0", 0, 10, {}},
        // Less latency than the newest frame: that input for L alone.
        {"ping 20", 20, 10, {0.01f}},
        // Fewer inputs than the latency covers: all but the newest in full.
        {"two inputs", 100, 2, {0.016f, 0.018f}},
        {"no inputs", 100, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProxySessionView().network_client = true;
        ProxySessionView().ping_ms = c.ping_ms;
        // Built with new, since qcBladeProxy::Create would make the base class, whose LocalStep
        // simulates.
        auto* proxy = new (std::nothrow) StepRecordingProxy();
        ASSERT_NE(proxy, nullptr);
        // LocalStep takes the sim by reference, so one must exist although the recorder does not
        // touch it.
        proxy->local_sim = qcBladeSim::Create();
        ASSERT_NE(proxy->local_sim, nullptr);
        proxy->predicting = true;
        for (u32 i = 0; i < c.stored; ++i) {
            proxy->inputs.Push(qsStoredInput{qcYoke{}, 0.016f});
        }
        proxy->ReceiveState(StateAt(1.0f), 10.0f);
        ASSERT_EQ(proxy->steps.size(), c.expect.size());
        for (size_t i = 0; i < c.expect.size(); ++i) {
            EXPECT_NEAR(proxy->steps[i], c.expect[i], 1e-6f) << "step " << i;
        }
        // The replay does not move the snapshot's time: it stays the time the state was received
        // with.
        EXPECT_EQ(proxy->snapshots.FromNewest(0).time, 10.0f);
        delete proxy;
    }
}

TEST_F(BladeProxyMotion, LocalBranchStoresTheInputAndShowsThePrediction)
{
    qcBladeProxy* proxy = qcBladeProxy::Create();
    proxy->local_sim = qcBladeSim::Create();
    qcYoke yoke;
    yoke.throttle.value = 1.0f;
    // The proxy keeps the address of this local, so yoke has to outlive the frame below.
    proxy->control = &yoke;
    proxy->predicting = true;
    FillRing(*proxy, {0.0f, 1.0f, 2.0f, 3.0f});
    // Off the x axis on which the ring's states lie, so this position can only come from the
    // prediction.
    proxy->predicted.state.position = {9.0f, 8.0f, 7.0f};
    // After the frame the elapsed time is 0.02 + 1 = 1.02, past the one second between the middle
    // snapshots, so no part-way blend is shown.
    proxy->keyframe_clock = -1.0f;
    RunFrame(*proxy, 0.02f);
    ASSERT_EQ(proxy->inputs.count, 1u);
    EXPECT_EQ(proxy->inputs.FromNewest(0).time, 0.02f);
    EXPECT_EQ(proxy->inputs.FromNewest(0).yoke.throttle.value, 1.0f);
    EXPECT_EQ(proxy->display_state.position, (FcVector{9.0f, 8.0f, 7.0f}));
    proxy->Destroy();
}

TEST_F(BladeProxyMotion, ARunawayLocalBladeIsPutBackOnTheTrack)
{
    LoadedDemoTrack demo;
    demo.Load("oval");
    ASSERT_NE(demo.Track(), nullptr) << demo.Error();
    qcBladeProxy* proxy = qcBladeProxy::Create();
    qcBladeSim* sim = qcBladeSim::Create();
    ASSERT_NE(sim, nullptr);
    proxy->local_sim = sim;
    qcTrackSegment* first = demo.Track()->GetFirstSegment();
    FcVector start = first->bounding_sphere.position;
    sim->SetPosition(start);
    // Matches the position, so the step does not see a jump from wherever the sim was before.
    sim->previous_position = start;
    // Straight down at 5000, one frame of 0.016 would drop the blade 80 units.
    sim->velocity = {0.0f, -5000.0f, 0.0f};

    qsBladeSnapshot out;
    const float frame[2] = {0.016f, 62.5f};
    proxy->LocalStep(false, *sim, qcYoke{}, frame, out);
    // At the 2.25 used for top speed, 888.8889 corresponds to 2000.
    EXPECT_GT(sim->velocity.y, -888.8889f);
    EXPECT_LT((out.state.position - start).Length(), 100.0f);
    // The snapshot handed out must hold the place the sim was put back to, not the one it ran away
    // to.
    EXPECT_EQ(out.state.position, sim->position);
    proxy->Destroy();
}
