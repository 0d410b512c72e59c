// The AI driver's rules as tables (speed control, steering, launch delay,
// target speed, line crossings, gestures), its tactics (neighbour flags and
// transitions) and obstacle avoidance on the generated oval, the stuck
// check and the driver in a race on the server.
#include "tests/server/ServerTestSupport.h"

#include "server/ai/AIDriverSupport.h"
#include "server/ai/AIObstacleAvoidance.h"
#include "server/ai/qcAIDriver.h"
#include "server/ai/qcAILineSampler.h"
#include "server/ai/qcAIPersonalityData.h"
#include "server/ai/qsAIGestureState.h"
#include "server/ai/qsAITacticState.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/server/qcServerTrack.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kU = 1.0f / 120.0f;  // one world unit in track units
const FsFrameTime kFrame = FsFrameTime::FromSeconds(1.0f / 60.0f);

qcAIDriver* DriverOf(qcBladeSim* blade)
{
    return blade != nullptr ? dynamic_cast<qcAIDriver*>(blade->ai_driver) : nullptr;
}

}  // namespace

TEST(AIDriverRules, SpeedControlThrottleAndBrake)
{
    struct Case {
        float speed;
        float target;
        float load;
        float throttle;
        float brake;
    };
    // e = (max(0.5, 1.02 - load) x target - speed) x 2.25; throttle e x 0.05,
    // brake (e + 80) x -0.02.
    const Case cases[] = {
        {0.0f, 100.0f, 0.0f, 1.0f, 0.0f},        // standing: full throttle
        {102.0f, 100.0f, 0.0f, 0.0f, 0.0f},      // at 1.02 x target: neither
        {98.0f, 100.0f, 0.0f, 0.45f, 0.0f},      // 4 short: e = 9
        {93.11111f, 100.0f, 0.0f, 1.0f, 0.0f},   // e = 20: full throttle from here
        {137.0f, 100.0f, 0.0f, 0.0f, 0.0f},      // 35 above: no brake yet
        {147.55556f, 100.0f, 0.0f, 0.0f, 0.45f}, // e = -102.5
        {300.0f, 100.0f, 0.0f, 0.0f, 1.0f},
        {50.0f, 100.0f, 0.6f, 0.0f, 0.0f},       // a steering load halves the target at most
        {40.0f, 100.0f, 0.3f, 1.0f, 0.0f},       // target 72
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " target " << c.target << " load " << c.load);
        const qcAIDriver::sSpeedControl out = qcAIDriver::SpeedControl(c.speed, c.target, c.load);
        EXPECT_NEAR(out.throttle, c.throttle, 1e-4f);
        EXPECT_NEAR(out.brake, c.brake, 1e-4f);
    }
}

TEST(AIDriverSupport, LargerAndSmallerGiveWhatFmaxAndFminGive)
{
    const float nan = std::nanf("");
    struct Case {
        float a;
        float b;
    };
    const Case cases[] = {{1.0f, 2.0f}, {2.0f, 1.0f}, {-3.0f, -3.0f}, {nan, 1.0f}, {1.0f, nan}, {-5.0f, 1e30f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(Larger(c.a, c.b), std::fmax(c.a, c.b));
        EXPECT_EQ(Smaller(c.a, c.b), std::fmin(c.a, c.b));
    }
    EXPECT_TRUE(std::isnan(Larger(nan, nan)));
    EXPECT_TRUE(std::isnan(Smaller(nan, nan)));
    // Zeros of either sign tie: the second is taken.
    EXPECT_TRUE(std::signbit(Larger(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(Smaller(-0.0f, 0.0f)));
}

TEST(AIDriverSupport, WrapHalfLapWithALength)
{
    struct Case {
        float difference;
        float length;
        float wrapped;
    };
    const Case cases[] = {
        {60.0f, 100.0f, -40.0f}, {50.0f, 100.0f, 50.0f},  {-50.0f, 100.0f, 50.0f},
        {-20.0f, 100.0f, -20.0f}, {70.0f, 0.0f, 70.0f},   {70.0f, -1.0f, 70.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difference << " on " << c.length);
        EXPECT_EQ(WrapHalfLap(c.difference, c.length), c.wrapped);
    }
}

TEST(AILineSampler, SamplesAsTheLineDoesAsTheDistanceMovesOnAndWhenTheKeysChange)
{
    struct LineDeleter {
        void operator()(qcAIDrivingLine* line) const { line->Destroy(); }
    };
    std::unique_ptr<qcAIDrivingLine, LineDeleter> line(qcAIDrivingLine::Create());
    std::unique_ptr<qcAIDrivingLine, LineDeleter> backwards(qcAIDrivingLine::Create());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(backwards, nullptr);
    for (u32 i = 0; i < 40; ++i) {
        const float t = 0.5f * static_cast<float>(i);
        line->telemetry.AddKeyframe(t, {0.01f * std::sin(t), 0.002f * t, 100.0f + 7.0f * t}, i % 3 == 1);
        backwards->telemetry.AddKeyframe(20.0f - t, {0.01f * t, -0.001f * t, 300.0f - t}, false);
    }
    const auto expectSame = [](qcAILineSampler& sampler, const qcAIDrivingLine& sampled, float distance) {
        SCOPED_TRACE(testing::Message() << "at " << distance);
        float offsets[2];
        float radius;
        float expected[2];
        float expectedRadius;
        sampled.Sample(distance, expected, expectedRadius);
        sampler.Sample(sampled, distance, offsets, radius);
        EXPECT_EQ(offsets[0], expected[0]);
        EXPECT_EQ(offsets[1], expected[1]);
        EXPECT_EQ(radius, expectedRadius);
        sampler.Offsets(sampled, distance, offsets);
        EXPECT_EQ(offsets[0], expected[0]);
        EXPECT_EQ(offsets[1], expected[1]);
        EXPECT_EQ(sampler.Lateral(sampled, distance), sampled.SampleLateral(distance));
    };
    // Small steps round more than a lap, a jump back, and the line's ends.
    qcAILineSampler sampler;
    for (float d = 0.0f; d < 25.0f; d += 0.37f) {
        expectSame(sampler, *line, d);
    }
    for (float d : {3.0f, 19.5f, 0.0f, -0.2f, 1e9f}) {
        expectSame(sampler, *line, d);
    }
    // Keys added after sampling are sampled too.
    line->telemetry.AddKeyframe(20.0f, {0.0f, 0.0f, 50.0f}, false);
    for (float d = 18.0f; d < 21.0f; d += 0.25f) {
        expectSame(sampler, *line, d);
    }
    // Keys out of order, and back to the first line.
    for (float d = 0.0f; d < 21.0f; d += 1.3f) {
        expectSame(sampler, *backwards, d);
        expectSame(sampler, *line, d);
    }
}

TEST(AIDriverRules, SteerFromThePredictionsAndTheReversedRule)
{
    struct Case {
        const char* what;
        float mean;
        float left;
        float right;
        float target;
        float steer;
        bool reversed;
    };
    const Case cases[] = {
        {"reversed: full steer right, brake", 0.0f, 0.1f, -0.1f, 0.05f, 1.0f, true},
        {"reversed whatever the target", 0.0f, 0.1f, -0.1f, -0.3f, 1.0f, true},
        {"half way right", 0.0f, -0.1f, 0.1f, 0.05f, 0.2f, false},
        {"half way left", 0.0f, -0.1f, 0.1f, -0.05f, -0.2f, false},
        {"beyond full right", 0.0f, -0.1f, 0.1f, 0.5f, 1.0f, false},
        {"beyond full left", 0.0f, -0.1f, 0.1f, -0.5f, -1.0f, false},
        {"on the mean", 0.0f, -0.1f, 0.1f, 0.0f, 0.0f, false},
        {"negative denominator becomes 0.001", 0.0f, -0.1f, -0.05f, 0.0001f, 0.04f, false},
        {"zero denominator gives 0", 0.0f, -0.1f, 0.0f, 0.05f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool reversed = !c.reversed;
        EXPECT_NEAR(qcAIDriver::SteerTowards(c.mean, c.left, c.right, c.target, reversed), c.steer, 1e-5f);
        EXPECT_EQ(reversed, c.reversed);
    }
}

TEST(AIDriverRules, HeadingCorrectionOfABladeAcrossTheTrack)
{
    const FcVector n{0.0f, 0.0f, 1.0f};
    auto heading = [](float kappa, float side) {
        return FcVector{side * std::sqrt(1.0f - kappa * kappa), 0.0f, kappa};
    };
    struct Case {
        const char* what;
        FcVector forward;
        float steer;
        float expected;
    };
    const Case cases[] = {
        {"along the track", heading(1.0f, 1.0f), 0.3f, 0.3f},
        {"kappa 0.1 turned right: steer left by 1.0", heading(0.1f, 1.0f), 0.3f, -0.7f},
        {"kappa 0.1 turned left: steer right, held at 1", heading(0.1f, -1.0f), 0.3f, 1.0f},
        {"kappa 0.15 turned right", heading(0.15f, 1.0f), 0.0f, -0.5f},
        {"kappa 0.19 turned right, held at -1", heading(0.19f, 1.0f), -0.95f, -1.0f},
        {"square across (kappa 0)", heading(0.0f, 1.0f), 0.3f, 0.3f},
        {"kappa 0.2", heading(0.2f, 1.0f), 0.3f, 0.3f},
        {"backwards", heading(-0.1f, 1.0f), 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(qcAIDriver::CorrectHeading(c.steer, c.forward, n), c.expected, 1e-4f);
    }
}

TEST(AIDriverRules, LaunchDelay)
{
    struct Case {
        u32 place;
        u32 count;
        float stored_skill;  // the settings keep skill + 0.5
        float delay;
    };
    // (2 i / n - 1) x 0.2 + (1 - s) x 0.6 + 0.2 within 0..1, s = stored - 0.5.
    const Case cases[] = {
        {0, 8, 1.0f, 0.3f},   // the first of 8 at the default skill
        {7, 8, 1.0f, 0.65f},  // the last of 8
        {4, 8, 1.0f, 0.5f},
        {0, 8, 1.5f, 0.0f},   // full skill: the front row goes at once
        {7, 8, 1.5f, 0.35f},
        {0, 8, 0.5f, 0.6f},   // no skill
        {7, 8, 0.0f, 0.95f},  // a skill below 0 counts as 0
        {7, 1, 0.5f, 1.0f},   // held to 1
        {0, 0, 1.0f, 0.3f},   // no player count reads as one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "place " << c.place << " of " << c.count << " skill " << c.stored_skill);
        EXPECT_NEAR(qcAIDriver::LaunchDelay(c.place, c.count, c.stored_skill), c.delay, 1e-5f);
    }
}

TEST(AIDriverRules, TargetSpeedOnALine)
{
    struct Case {
        float radius;
        float mass;
        float skill;
        float constant;
        float speed;
    };
    // sqrt(constant x |radius| / mass) capped at 888.889, x (0.8 s + 0.4),
    // within 44..893.
    const Case cases[] = {
        {240.0f, 40.0f, 0.5f, 20030.0f, std::sqrt(20030.0f * 240.0f / 40.0f) * 0.8f},
        {-240.0f, 40.0f, 0.5f, 20030.0f, std::sqrt(20030.0f * 240.0f / 40.0f) * 0.8f},
        {1200.0f, 60.0f, 0.25f, 20030.0f, std::sqrt(20030.0f * 1200.0f / 60.0f) * 0.6f},
        {1.0e6f, 40.0f, 0.0f, 20030.0f, 888.889f * 0.4f},  // the cap
        {1.0e6f, 40.0f, 1.0f, 20030.0f, 893.0f},           // 1066.7, held at 893
        {1.0f, 40.0f, 0.0f, 20030.0f, 44.0f},              // 8.95, held at 44
        {240.0f, 40.0f, 0.5f, 0.0f, 44.0f},                // no physics model
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " mass " << c.mass << " skill " << c.skill);
        EXPECT_NEAR(qcAIDriver::LineTargetSpeed(c.radius, c.mass, c.skill, c.constant), c.speed, 0.01f);
    }
}

TEST(AIDriverRules, LineCrossingsAndRisk)
{
    // Strictly less than 1 world unit across and 3 up or down.
    EXPECT_TRUE(qcAIDriver::IsCrossingLine(0.1f, 0.0f, 0.1f + 0.5f * kU, 2.0f * kU));
    EXPECT_FALSE(qcAIDriver::IsCrossingLine(0.0f, 0.0f, kU, 0.0f));
    EXPECT_FALSE(qcAIDriver::IsCrossingLine(0.0f, 0.0f, 0.0f, 3.0f * kU));
    EXPECT_FALSE(qcAIDriver::IsCrossingLine(0.0f, 0.0f, -1.5f * kU, 0.0f));
    // Risk 1 keeps the line unless the draw is exactly 1; risk 0 never does.
    EXPECT_TRUE(qcAIDriver::KeepsLine(1.0f, 0.999f));
    EXPECT_FALSE(qcAIDriver::KeepsLine(1.0f, 1.0f));
    EXPECT_FALSE(qcAIDriver::KeepsLine(0.0f, 0.0f));
    EXPECT_FALSE(qcAIDriver::KeepsLine(0.5f, 0.5f));
}

TEST(AIDriverRules, GesturePriorities)
{
    struct Case {
        u32 running;
        u32 asked;
        u32 result;
    };
    const Case cases[] = {
        {0, 1, 1},  // anything starts when none runs
        {0, 6, 6},
        {1, 2, 1},  // equal priority: ignored
        {1, 5, 5},  // 2 over 1
        {5, 6, 5},
        {5, 3, 3},  // 3 over 2
        {3, 6, 3},
        {3, 4, 3},
        {2, 0, 2},  // gesture 0 weighs nothing
        {1, 9, 1},  // no such gesture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "running " << c.running << " asked " << c.asked);
        qcAIDriver driver;
        driver.gesture_request = c.running;
        driver.gesture_request_timer = 0.5f;
        qsAIGestureState::Request(c.asked, driver);
        EXPECT_EQ(driver.gesture_request, c.result);
        if (c.result != c.running) {
            const qsAIGestureState::sGesture& g = qsAIGestureState::Get(c.result);
            EXPECT_GE(driver.gesture_request_timer, g.duration * (1.0f - g.spread));
            EXPECT_LE(driver.gesture_request_timer, g.duration * (1.0f + g.spread));
        } else {
            EXPECT_EQ(driver.gesture_request_timer, 0.5f);
        }
    }
    const u32 priorities[] = {0, 1, 1, 3, 3, 2, 2};
    const float durations[] = {0.0f, 5.0f, 5.0f, 3.0f, 3.0f, 4.0f, 4.0f};
    for (u32 g = 0; g < qsAIGestureState::kGestureCount; ++g) {
        EXPECT_EQ(qsAIGestureState::Get(g).priority, priorities[g]) << g;
        EXPECT_EQ(qsAIGestureState::Get(g).duration, durations[g]) << g;
    }
}

TEST(AITactics, NamesAndTheOvertakeSpeedFactor)
{
    EXPECT_STREQ(qsAITacticState::GetTacticName(0), "Normal");
    EXPECT_STREQ(qsAITacticState::GetTacticName(5), "Attempting overtake");
    EXPECT_STREQ(qsAITacticState::GetTacticName(9), "Nudging");
    EXPECT_STREQ(qsAITacticState::GetTacticName(10), "");
    EXPECT_STREQ(qsAITacticState::GetTacticName(-1), "");
    // 1 + (2 - b) / 7 x 0.5 from the bin b, signed: never the 3 x 10^8 of an
    // unsigned difference of bit masks.
    const float expected[7] = {1.142857f, 1.071429f, 1.0f, 0.928571f, 0.857143f, 0.785714f, 0.714286f};
    for (u32 bin = 0; bin < 7; ++bin) {
        float factor = 0.0f;
        ASSERT_TRUE(qsAITacticState::OvertakeSpeedFactor((1u << bin) | 0x80 | 0x200, factor)) << bin;
        EXPECT_NEAR(factor, expected[bin], 1e-5f) << bin;
    }
    float factor = 0.0f;
    EXPECT_FALSE(qsAITacticState::OvertakeSpeedFactor(0x4280, factor));
}

// A race on the generated oval, with the blades of its players at hand.
class AIDriverRaceTest : public RaceServerTest {
protected:
    void StartOval(u32 players, const char* track = "oval")
    {
        StartHostRace(1, Event(track, players, 3));
        common = qcCommonTrack::GetCurrent();
        ASSERT_NE(common, nullptr);
        for (u32 i = 0; i < players; ++i) {
            ASSERT_NE(server->GetPlayer(i), nullptr);
            blades.push_back(server->GetPlayer(i)->blade);
            ASSERT_NE(blades.back(), nullptr);
            ASSERT_NE(DriverOf(blades.back()), nullptr);
        }
    }
    qcServerPlayer* PlayerOf(u32 i) const { return server->GetPlayer(i); }

    const qcCommonTrack* common = nullptr;
    std::vector<qcBladeSim*> blades;
};

TEST_F(AIDriverRaceTest, NeighbourFlagsByThreshold)
{
    StartOval(2);
    qcBladeSim& own = *blades[0];
    qcBladeSim& other = *blades[1];
    PlayerOf(0)->profile.character = 0;
    qsAITacticState tactics;
    const float d = 12.0f;
    struct Case {
        const char* what;
        float along;   // world units ahead of the own blade
        float across;  // world units to the right
        u32 character;
        u32 flags;
    };
    const Case cases[] = {
        {"60 behind", -60.0f, 0.0f, 1, 0x1 | 0x80 | 0x200 | 0x4000},
        {"49 behind", -49.0f, 0.0f, 1, 0x2 | 0x80 | 0x200 | 0x4000},
        {"3 behind", -3.0f, 0.0f, 1, 0x2 | 0x80 | 0x200 | 0x4000},
        {"alongside", 1.0f, 0.0f, 1, 0x4 | 0x80 | 0x200 | 0x4000},
        {"15 ahead is bin 3", 15.0f, 0.0f, 1, 0x8 | 0x80 | 0x200 | 0x4000},
        {"20 ahead", 20.0f, 0.0f, 1, 0x10 | 0x80 | 0x200 | 0x4000},
        {"40 ahead", 40.0f, 0.0f, 1, 0x20 | 0x80 | 0x200 | 0x4000},
        {"70 ahead", 70.0f, 0.0f, 1, 0x40 | 0x80 | 0x200 | 0x4000},
        {"10 across is bin 0", 0.5f, 10.0f, 1, 0x4 | 0x80 | 0x200 | 0x4000},
        {"20 across", 0.5f, -20.0f, 1, 0x4 | 0x80 | 0x400 | 0x4000},
        {"40 across", 0.5f, 40.0f, 1, 0x4 | 0x80 | 0x800 | 0x4000},
        {"liked (3)", 0.5f, 0.0f, 2, 0x4 | 0x80 | 0x200 | 0x8000},
        {"disliked (1)", 0.5f, 0.0f, 4, 0x4 | 0x80 | 0x200 | 0x2000},
        {"a character outside the table reads as neutral", 0.5f, 0.0f, 40, 0x4 | 0x80 | 0x200 | 0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own.cursor.lap_distance = d;
        own.cursor.offset_x = 0.0f;
        own.cursor.offset_y = 0.0f;
        other.cursor.lap_distance = d + c.along * kU;
        other.cursor.offset_x = c.across * TrackDistanceScale;
        other.cursor.offset_y = 0.0f;
        PlayerOf(1)->profile.character = c.character;
        EXPECT_EQ(tactics.ClassifyNeighbour(other, own), c.flags);
    }
    // Across the start line: a blade just past it is just ahead.
    own.cursor.lap_distance = common->ai_track_length - 10.0f * kU;
    other.cursor.lap_distance = 10.0f * kU;
    other.cursor.offset_x = 0.0f;
    PlayerOf(1)->profile.character = 1;
    EXPECT_EQ(tactics.ClassifyNeighbour(other, own) & 0x7F, 0x10u);
    // A blade whose player has gone counts as neutral.
    qiPlayer* player = other.player;
    other.player = nullptr;
    EXPECT_EQ(tactics.ClassifyNeighbour(other, own) & 0xE000, 0x4000u);
    other.player = player;
}

// The own blade with a blade ahead and one behind, linked as the track's
// order links them, each with its character.
TEST_F(AIDriverRaceTest, BodiesAreMeasuredAgainWhenTheyMoveSpeedUpOrBrake)
{
    StartOval(2);
    qcBladeSim& own = *blades[0];
    qcBladeSim& other = *blades[1];
    ASSERT_NE(other.cursor.p_segment, nullptr);
    ASSERT_GE(other.cursor.p_segment->planes.count, qcAISegment::kPlaneCount);
    const auto collect = [&]() {
        qtAIObstacleList list;
        CollectBodyObstacles(list, own);
        return std::find(list.begin(), list.end(), &other.avoidance) != list.end();
    };
    const FcPlane& wall = other.cursor.p_segment->planes[qcAISegment::kSideU1];
    const FcVector centre = other.position;

    other.velocity = {0.0f, 0.0f, 100.0f};
    other.yoke.brake.value = 0.0f;
    ASSERT_TRUE(collect());
    EXPECT_EQ(other.avoidance.speed, 100.0f);
    EXPECT_EQ(other.avoidance.flags & kObstacleBraking, 0u);
    const u8 wallsAtCentre = other.avoidance.flags & (kObstacleNearWallU0 | kObstacleNearWallU1);

    // The same state again gives the same measure; each change shows.
    ASSERT_TRUE(collect());
    EXPECT_EQ(other.avoidance.speed, 100.0f);
    other.velocity = {0.0f, 30.0f, 40.0f};
    ASSERT_TRUE(collect());
    EXPECT_EQ(other.avoidance.speed, 50.0f);
    other.yoke.brake.value = 0.5f;
    ASSERT_TRUE(collect());
    EXPECT_NE(other.avoidance.flags & kObstacleBraking, 0u);
    // Moved to 10 world units off the wall at u = 1.
    other.position = centre - wall.n * (wall.Distance(centre) - 10.0f);
    ASSERT_TRUE(collect());
    EXPECT_NE(other.avoidance.flags & kObstacleNearWallU1, 0u);
    other.position = centre;
    other.yoke.brake.value = 0.0f;
    ASSERT_TRUE(collect());
    EXPECT_EQ(other.avoidance.flags, wallsAtCentre);
}

class AITacticsTest : public AIDriverRaceTest {
protected:
    void SetUp() override
    {
        AIDriverRaceTest::SetUp();
        StartOval(3);
        own = blades[1];
        ahead = blades[2];
        behind = blades[0];
        own->next_sim = ahead;
        own->prev_sim = behind;
        PlayerOf(1)->profile.character = 0;
        own->cursor.lap_distance = 12.0f;
        own->cursor.offset_x = 0.0f;
        own->power_uses = 0;
        tactics = &DriverOf(own)->GetTactics();
        tactics->time_in_tactic = 1.5f;
    }
    void Place(qcBladeSim* blade, u32 character, float along, float across)
    {
        PlayerOf(blade == ahead ? 2 : 0)->profile.character = character;
        blade->cursor.lap_distance = 12.0f + along * kU;
        blade->cursor.offset_x = across * kU;
        blade->cursor.offset_y = 0.0f;
    }

    qcBladeSim* own = nullptr;
    qcBladeSim* ahead = nullptr;
    qcBladeSim* behind = nullptr;
    qsAITacticState* tactics = nullptr;
};

TEST_F(AITacticsTest, ClearingForALikedBladeCloseBehind)
{
    Place(ahead, 1, 60.0f, 0.0f);  // not 15 to 50 ahead
    Place(behind, 2, -10.0f, 5.0f);
    tactics->Update(*own, 1.0f / 60.0f, 0);
    EXPECT_EQ(tactics->tactic, qsAITacticState::kClearing);
    EXPECT_EQ(tactics->target, behind);
    EXPECT_EQ(tactics->time_in_tactic, 0.0f);
    // Not before a second in "Normal".
    tactics->tactic = qsAITacticState::kNormal;
    tactics->time_in_tactic = 0.5f;
    tactics->Update(*own, 1.0f / 60.0f, 0);
    EXPECT_EQ(tactics->tactic, qsAITacticState::kNormal);
}

TEST_F(AITacticsTest, BlockingADislikedBladeBehindWideOfIt)
{
    Place(ahead, 1, 60.0f, 0.0f);
    Place(behind, 4, -10.0f, 15.0f);
    tactics->Update(*own, 1.0f / 60.0f, 0);
    EXPECT_EQ(tactics->tactic, qsAITacticState::kBlocking);
    EXPECT_EQ(tactics->target, behind);
    // Blocking takes the target's offsets.
    float speed = 300.0f;
    float x = 0.0f;
    float y = 0.0f;
    tactics->ApplyEffects(*own, speed, x, y);
    EXPECT_EQ(x, behind->cursor.offset_x);
    EXPECT_EQ(speed, 300.0f);
}

TEST_F(AITacticsTest, DummyingABlockerAheadAndPositioningThenOvertaking)
{
    Place(ahead, 1, 20.0f, 0.0f);
    Place(behind, 1, -60.0f, 0.0f);
    DriverOf(ahead)->GetTactics().tactic = qsAITacticState::kBlocking;
    tactics->Update(*own, 1.0f / 60.0f, 0);
    EXPECT_EQ(tactics->tactic, qsAITacticState::kDummying);
    EXPECT_EQ(tactics->target, ahead);

    // Not blocked: positioning, then with the way clear after a second, the
    // overtake.
    DriverOf(ahead)->GetTactics().tactic = qsAITacticState::kNormal;
    tactics->tactic = qsAITacticState::kNormal;
    tactics->target = nullptr;
    tactics->time_in_tactic = 1.5f;
    tactics->Update(*own, 1.0f / 60.0f, 0);
    EXPECT_EQ(tactics->tactic, qsAITacticState::kPositioning);
    tactics->time_in_tactic = 1.5f;
    tactics->Update(*own, 1.0f / 60.0f, qsAITacticState::kWayClear);
    EXPECT_EQ(tactics->tactic, qsAITacticState::kOvertaking);
}

TEST_F(AITacticsTest, AnOvertakeEndsAfterFourSecondsOrWithTheTargetBehind)
{
    struct Case {
        const char* what;
        float along;
        float time;
        s32 tactic;
    };
    const Case cases[] = {
        {"10 ahead, 3.9 s in", 10.0f, 3.9f, qsAITacticState::kOvertaking},
        {"10 ahead, 4.1 s in", 10.0f, 4.1f, qsAITacticState::kNormal},
        {"1 behind: still alongside", -1.0f, 1.0f, qsAITacticState::kOvertaking},
        {"3 behind", -3.0f, 1.0f, qsAITacticState::kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(ahead, 1, c.along, 0.0f);
        Place(behind, 1, -60.0f, 0.0f);
        tactics->tactic = qsAITacticState::kOvertaking;
        tactics->target = ahead;
        tactics->time_in_tactic = c.time;
        tactics->Update(*own, 1.0f / 60.0f, 0);
        EXPECT_EQ(tactics->tactic, c.tactic);
        EXPECT_EQ(tactics->target, c.tactic == qsAITacticState::kNormal ? nullptr : ahead);
    }
    // While it lasts, the target speed is at least the target's speed times
    // the factor of its bin (10 ahead: bin 3).
    Place(ahead, 1, 10.0f, 0.0f);
    ahead->velocity = {0.0f, 0.0f, 400.0f};
    tactics->tactic = qsAITacticState::kOvertaking;
    tactics->target = ahead;
    tactics->neighbour_flags = tactics->ClassifyNeighbour(*ahead, *own);
    float speed = 100.0f;
    float x = 0.0f;
    float y = 0.0f;
    tactics->ApplyEffects(*own, speed, x, y);
    EXPECT_NEAR(speed, 400.0f * (1.0f + (2.0f - 3.0f) / 7.0f * 0.5f), 0.01f);
}

TEST_F(AITacticsTest, ATargetThatHasLeftTheTrackIsForgotten)
{
    tactics->tactic = qsAITacticState::kBlocking;
    tactics->target = ahead;
    server->p_track->RemoveSim(ahead);
    float speed = 100.0f;
    float x = 0.25f;
    float y = 0.0f;
    tactics->ApplyEffects(*own, speed, x, y);
    EXPECT_EQ(tactics->target, nullptr);
    EXPECT_EQ(x, 0.25f);
    server->p_track->AddSim(ahead);
}

// Avoidance against records made in the test, for a blade at lap distance
// 12 on the oval, at offset 0, 4 world units wide.
class AIAvoidanceTest : public AIDriverRaceTest {
protected:
    void SetUp() override
    {
        AIDriverRaceTest::SetUp();
        StartOval(1);
        blade = blades[0];
        blade->cursor.lap_distance = d;
        blade->cursor.offset_x = 0.0f;
        blade->cursor.offset_y = 0.0f;
        blade->velocity = {0.0f, 0.0f, 200.0f};
        blade->avoidance = Box(0.0f, 4.0f, -2.0f, 2.0f);
    }
    // A box ahead of the blade's lap distance (world units), across the
    // given lateral range, a blade's height about the base line.
    qcAIAvoidanceKnowledge Box(float ahead, float length, float left, float right) const
    {
        qcAIAvoidanceKnowledge record;
        record.min_x = left * kU;
        record.max_x = right * kU;
        record.min_y = -2.0f * kU;
        record.max_y = 2.0f * kU;
        record.min_z = d + (ahead - 2.0f) * kU;
        record.max_z = d + (ahead - 2.0f + length) * kU;
        return record;
    }
    qsAIAvoidanceResult Avoid(std::vector<qcAIAvoidanceKnowledge*> records, float& x)
    {
        qtAIObstacleList list;
        for (qcAIAvoidanceKnowledge* record : records) {
            list.Add(record);
        }
        float y = 0.0f;
        return AvoidObstacles(list, *blade, x, y, kAvoidanceSlope, d + ObstacleLookAhead());
    }

    const float d = 12.0f;
    qcBladeSim* blade = nullptr;
};

TEST_F(AIAvoidanceTest, AnEmptyListOrTheOwnRecordTakesNothing)
{
    float x = 0.05f;
    qsAIAvoidanceResult result = Avoid({}, x);
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(result.gap, 0.0f);
    EXPECT_EQ(result.side, 0);
    EXPECT_EQ(x, 0.05f);
    // The gap of 0 is under 4 world units: the way is clear.
    EXPECT_LT(result.gap, 4.0f * kU);

    result = Avoid({&blade->avoidance}, x);
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(x, 0.05f);
}

TEST_F(AIAvoidanceTest, EqualGapsPassOnTheRightOtherwiseTheNearerEdge)
{
    struct Case {
        const char* what;
        float left;
        float right;
        s32 side;
    };
    const Case cases[] = {
        {"centred: equal gaps, the right", -1.0f, 1.0f, 1},
        {"more to the left: pass right", -3.0f, 1.0f, 1},
        {"more to the right: pass left", -1.0f, 3.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qcAIAvoidanceKnowledge box = Box(60.0f, 6.0f, c.left, c.right);
        float x = 0.0f;
        const qsAIAvoidanceResult result = Avoid({&box}, x);
        EXPECT_EQ(result.count, 1u);
        EXPECT_EQ(result.side, c.side);
        EXPECT_NE(box.flags & kObstacleTaken, 0);
        // The target goes to the edge of the span: the box grown by its
        // closeness, 15 world units of clearance and the blade's width.
        const float start = d - 2.0f * kU;
        const float closeness = 1.0f - (box.min_z - start) / (d + ObstacleLookAhead() - start);
        const float p = (box.min_x + box.max_x) * 0.5f;
        const float edge = c.side > 0 ? (box.max_x - p) * closeness + p + 15.0f * kU + 4.0f * kU
                                      : (box.min_x - p) * closeness + p - 15.0f * kU - 4.0f * kU;
        EXPECT_NEAR(x, edge, 1e-6f);
        EXPECT_NEAR(result.gap, std::fabs(edge), 1e-6f);
        EXPECT_NEAR(result.nearest, box.min_z - start, 1e-6f);
    }
}

TEST_F(AIAvoidanceTest, BrakeOnlyWithinFiftyUnits)
{
    struct Case {
        float ahead;
        bool brakes;
    };
    const Case cases[] = {{60.0f, false}, {52.5f, false}, {30.0f, true}, {10.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        qcAIAvoidanceKnowledge box = Box(c.ahead, 6.0f, -3.0f, 1.0f);
        float x = 0.0f;
        const qsAIAvoidanceResult result = Avoid({&box}, x);
        ASSERT_EQ(result.count, 1u);
        if (!c.brakes) {
            EXPECT_EQ(result.brake, 0.0f);
            continue;
        }
        // Steepness toward the right edges, atan x 4.5 / pi.
        const float h = box.min_z - d;
        const float steep = std::fabs(box.max_x - 0.0f) / h * 2.0f;
        EXPECT_NEAR(result.brake, std::atan(steep) * 4.5f / 3.14159265f, 1e-4f);
        EXPECT_GT(result.brake, 0.0f);
    }
}

TEST_F(AIAvoidanceTest, ABodyNearAWallReachesToIt)
{
    struct Case {
        const char* what;
        u8 flags;
        s32 side;
        float reach;  // how far the span reaches on the wall's side, world units
    };
    const Case cases[] = {
        {"near the wall at u = 0 (left): pass right", kObstacleNearWallU0, 1, 205.0f},
        {"near the wall at u = 1 (right): pass left", kObstacleNearWallU1, -1, 205.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qcAIAvoidanceKnowledge box = Box(60.0f, 6.0f, -1.0f, 1.0f);
        box.flags = c.flags;
        qcAIAvoidanceKnowledge plain = Box(60.0f, 6.0f, -1.0f, 1.0f);
        float x = 0.0f;
        const qsAIAvoidanceResult result = Avoid({&box}, x);
        float plainX = 0.0f;
        const qsAIAvoidanceResult plainResult = Avoid({&plain}, plainX);
        EXPECT_EQ(result.side, c.side);
        // The passing side's edge is where the plain box has it; the gap on
        // the wall's side grew by 205 units.
        EXPECT_NEAR(x, c.side > 0 ? plainX : -plainX, 1e-6f);
        EXPECT_NEAR(result.gap, plainResult.gap, 1e-6f);
    }
}

TEST_F(AIAvoidanceTest, ClosenessScalesWithTheSpeedsAndIsHeldAtTwo)
{
    struct Case {
        const char* what;
        float own_speed;
        float speed;
        float ahead;
        float scale;
    };
    const Case cases[] = {
        {"static: unscaled", 200.0f, 0.0f, 60.0f, 1.0f},
        {"a slower blade: at most 1.25", 200.0f, 50.0f, 60.0f, 1.25f},
        {"a faster blade: at least 0.5", 200.0f, 1000.0f, 60.0f, 0.5f},
        {"in between", 200.0f, 250.0f, 60.0f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blade->velocity = {0.0f, 0.0f, c.own_speed};
        qcAIAvoidanceKnowledge box = Box(c.ahead, 6.0f, -3.0f, 1.0f);
        box.speed = c.speed;
        float x = 0.0f;
        Avoid({&box}, x);
        const float start = d - 2.0f * kU;
        const float closeness = (1.0f - (box.min_z - start) / (d + ObstacleLookAhead() - start)) * c.scale;
        const float p = (box.min_x + box.max_x) * 0.5f;
        EXPECT_NEAR(x, (box.max_x - p) * closeness + p + 19.0f * kU, 1e-6f);
    }
    // Starting behind the blade's own start, a body reaches at most twice
    // its width.
    blade->velocity = {0.0f, 0.0f, 200.0f};
    qcAIAvoidanceKnowledge alongside = Box(-500.0f, 600.0f, 1.0f, 3.0f);
    alongside.speed = 100.0f;
    float x = 0.0f;
    const qsAIAvoidanceResult result = Avoid({&alongside}, x);
    EXPECT_EQ(result.side, -1);
    // 1.996 x 1.25 held at 2: the left edge at (1 - 2) x 2 + 2, less the
    // clearance and the blade's width.
    EXPECT_NEAR(x, (1.0f - 2.0f) * 2.0f * kU + 2.0f * kU - 19.0f * kU, 1e-6f);
}

// A standing blade is met where a moving one is not: across the start line
// (the grid lies just past it) and at the blade's own height when the line
// is laid lower.
TEST_F(AIAvoidanceTest, AStandingBladeIsSeenAcrossTheStartLineAndAtTheBladesOwnHeight)
{
    struct Case {
        const char* what;
        bool standing;
        bool across_the_line;
        bool taken;
    };
    const Case cases[] = {
        {"moving, across the start line: not ahead", false, true, false},
        {"standing, across the start line: ahead", true, true, true},
        {"moving, above the line's height: missed", false, false, false},
        {"standing, above the line's height: met", true, false, true},
    };
    const float lap = CurrentLapLength();
    ASSERT_GT(lap, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Far enough ahead to be judged at the line's height, not by the
        // corridor from the blade to its target.
        qcAIAvoidanceKnowledge box = Box(100.0f, 6.0f, -1.0f, 1.0f);
        box.flags = c.standing ? kObstacleStandingBlade : 0;
        float lookDistance = d + ObstacleLookAhead();
        if (c.across_the_line) {
            // The blade 50 units short of the line, the box 50 past it.
            const float shift = lap - d - 50.0f * kU;
            blade->avoidance.min_z += shift;
            blade->avoidance.max_z += shift;
            box.min_z = box.min_z + shift - lap;
            box.max_z = box.max_z + shift - lap;
            lookDistance += shift;
        } else {
            // The blade hovers 4 units above its line; the box is at the
            // blade's height, clear of the line's.
            blade->cursor.offset_y = 4.0f * kU;
            box.min_y = 3.0f * kU;
            box.max_y = 5.0f * kU;
        }
        qtAIObstacleList list;
        list.Add(&box);
        float x = 0.0f;
        float y = 0.0f;
        const qsAIAvoidanceResult result = AvoidObstacles(list, *blade, x, y, kAvoidanceSlope, lookDistance);
        EXPECT_EQ(result.count, c.taken ? 1u : 0u);
        EXPECT_EQ(result.standing, c.taken && c.standing);
        blade->avoidance = Box(0.0f, 4.0f, -2.0f, 2.0f);
        blade->cursor.offset_y = 0.0f;
    }
}

// Of the standing blades taken, the one to pass next is the nearest whose
// front is still ahead of the blade's; the one in the way is the nearest
// ahead that the blade is not yet 3 units clear of across the track.
TEST_F(AIAvoidanceTest, TheStandingBladeToPassNextAndTheOneInTheWay)
{
    // The blade's box spans -2..2 across and d - 2 .. d + 2 along.
    qcAIAvoidanceKnowledge alongside = Box(-3.0f, 4.0f, 4.0f, 6.0f);  // its front 1 unit behind the blade's
    qcAIAvoidanceKnowledge near = Box(40.0f, 4.0f, -4.5f, -2.5f);     // ahead, 0.5 units clear: in the way
    qcAIAvoidanceKnowledge far = Box(80.0f, 4.0f, 5.5f, 7.5f);        // ahead, 3.5 units clear: not
    for (qcAIAvoidanceKnowledge* record : {&alongside, &near, &far}) {
        record->flags = kObstacleStandingBlade;
    }
    const auto centre = [](const qcAIAvoidanceKnowledge& r) { return (r.min_x + r.max_x) * 0.5f; };
    struct Case {
        const char* what;
        std::vector<qcAIAvoidanceKnowledge*> records;
        const qcAIAvoidanceKnowledge* next;
        const qcAIAvoidanceKnowledge* blocking;
    };
    const Case cases[] = {
        {"the nearest ahead, not the one alongside", {&far, &alongside, &near}, &near, &near},
        {"one ahead before one alongside", {&alongside, &far}, &far, nullptr},
        {"only one alongside", {&alongside}, &alongside, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float x = 0.0f;
        const qsAIAvoidanceResult result = Avoid(c.records, x);
        ASSERT_TRUE(result.standing);
        EXPECT_NEAR(result.standing_centre, centre(*c.next), 1e-6f);
        EXPECT_NEAR(result.standing_ahead, c.next->min_z - (d - 2.0f * kU), 1e-6f);
        if (c.blocking == nullptr) {
            EXPECT_GT(result.standing_blocking, 1.0e30f);
        } else {
            EXPECT_NEAR(result.standing_blocking, c.blocking->min_z - (d - 2.0f * kU), 1e-6f);
            EXPECT_NEAR(result.blocking_centre, centre(*c.blocking), 1e-6f);
        }
    }
}

// A standing blade is passed on the side of the road with more room, the
// target the margin off that wall.
TEST_F(AIAvoidanceTest, AStandingBladeIsPassedOnTheRoomierSide)
{
    const qcAISegment* section = blade->cursor.p_segment;
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(section->HasGeometry());
    const float t = blade->cursor.t;
    float left[2] = {-1.0f, 0.0f};
    float right[2] = {1.0f, 0.0f};
    section->ClampLateralOffset(t, left, 4.0f);
    section->ClampLateralOffset(t, right, 4.0f);
    ASSERT_LT(left[0], right[0]);
    const float middle = (left[0] + right[0]) * 0.5f;
    struct Case {
        const char* what;
        float centre;
        float target;
    };
    const Case cases[] = {
        {"left of the middle: the right", middle - 4.0f * kU, right[0]},
        {"right of the middle: the left", middle + 4.0f * kU, left[0]},
        {"on the middle: the right", middle, right[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(StandingPassOffset(*section, t, 0.0f, c.centre, 4.0f), c.target, 1e-6f);
    }
}

// A blade is flagged standing when it is slower than 5 units a second and
// not held at the start, and idle when a player drives it and touches no
// control; a change of either is measured again though the blade has not
// moved.
TEST_F(AIDriverRaceTest, TheStandingAndIdleFlags)
{
    StartOval(3);
    qcBladeSim& own = *blades[1];
    qcBladeSim& human = *blades[0];
    qcBladeSim& ai = *blades[2];
    ASSERT_EQ(human.ai_flags & qcBladeSim::kAIDrives, 0u);
    ASSERT_NE(ai.ai_flags & qcBladeSim::kAIDrives, 0u);
    struct Case {
        const char* what;
        qcBladeSim* other;
        float speed;
        bool held;
        float throttle;
        bool standing;
        bool idle;
    };
    const Case cases[] = {
        {"a player's blade standing, no control touched", &human, 0.0f, false, 0.0f, true, true},
        {"held at the start", &human, 0.0f, true, 0.0f, false, false},
        {"pushed along at 60, no control touched", &human, 60.0f, false, 0.0f, false, true},
        {"just under 5, on the throttle", &human, 4.9f, false, 0.5f, true, false},
        {"an AI blade standing", &ai, 0.0f, false, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.other->velocity = {0.0f, 0.0f, c.speed};
        c.other->held_last_step = c.held;
        c.other->yoke.Reset();
        c.other->yoke.throttle.value = c.throttle;
        qtAIObstacleList list;
        CollectBodyObstacles(list, own);
        EXPECT_EQ((c.other->avoidance.flags & kObstacleStandingBlade) != 0, c.standing);
        EXPECT_EQ((c.other->avoidance.flags & kObstacleIdleBlade) != 0, c.idle);
    }
}

TEST_F(AIDriverRaceTest, TheAIBladesGetTheirLaunchDelaysAndPowerStartsOnTheGrid)
{
    qsRaceSettings settings = Event("oval", 8, 3);
    StartHostRace(1, settings, qcServer::kStatePreStart);
    // Player 0 (the host's human) takes the last place, the AI players the
    // places from the front; four players start with the power start.
    for (u32 i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        qcBladeSim* blade = PlayerOf(i)->blade;
        ASSERT_NE(blade, nullptr);
        const qcAIDriver* driver = DriverOf(blade);
        ASSERT_NE(driver, nullptr);
        if (i == 0) {
            EXPECT_EQ(driver->GetLaunchDelay(), 0.0f) << "a human blade has no launch delay";
            continue;
        }
        EXPECT_NEAR(driver->GetLaunchDelay(), qcAIDriver::LaunchDelay(i - 1, 8, settings.ai_skill), 1e-6f);
        EXPECT_EQ(driver->GetStartValue(), i < 4 ? 1.0f : 0.0f);
        EXPECT_EQ(blade->power_uses, i < 4 ? 1u : 0u);
    }
}

TEST_F(AIDriverRaceTest, StuckCheckRespawnsABladeThatGetsNowhereInFiveSeconds)
{
    StartOval(2);
    qcBladeSim& blade = *blades[1];
    struct Case {
        float moved;  // world units over the period
        u32 respawns;
    };
    const Case cases[] = {{0.0f, 1}, {200.0f, 1}, {222.0f, 1}, {223.0f, 0}, {400.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        qcAIDriver driver;
        PutBladeAt(blade, 2.0f);
        // The first think keeps the position and starts the period.
        EXPECT_EQ(driver.GetStuckTimer(), -1.0f);
        driver.Think(blade, kFrame, blade.yoke);
        EXPECT_EQ(driver.GetStuckTimer(), 5.0f);
        const FcVector start = blade.position;
        const FcVector forward = {0.0f, 0.0f, 1.0f};
        // 4.9 s on, the blade is where it has got to: not yet checked.
        for (int i = 0; i < 294; ++i) {
            blade.position = start + forward * (c.moved * static_cast<float>(i + 1) / 294.0f);
            driver.Think(blade, kFrame, blade.yoke);
        }
        EXPECT_EQ(driver.GetStuckRespawns(), 0u);
        for (int i = 0; i < 10; ++i) {
            driver.Think(blade, kFrame, blade.yoke);
        }
        EXPECT_EQ(driver.GetStuckRespawns(), c.respawns);
    }
}

// An obstacle close ahead adds its swerve brake only when the switch that
// the default switch set starts with is off: a race in any mode never
// brakes for obstacles; with the switch off, a field of eight soon does.
TEST_F(AIDriverRaceTest, ObstaclesBrakeOnlyWithTheDefaultSwitchOff)
{
    StartOval(8);
    auto brakes = [&] {
        u64 total = 0;
        for (qcBladeSim* blade : blades) {
            total += DriverOf(blade)->GetCounts().obstacle_brakes;
        }
        return total;
    };
    ASSERT_TRUE(GetDefaultSwitchSet().Contains(qcAIDriver::kSwitchNoObstacleBrake));
    for (int i = 0; i < 600; ++i) {
        Step();
    }
    EXPECT_EQ(brakes(), 0u);
    GetDefaultSwitchSet().TurnOff(qcAIDriver::kSwitchNoObstacleBrake);
    for (int i = 0; i < 600; ++i) {
        Step();
    }
    EXPECT_GT(brakes(), 0u);
}

TEST_F(AIDriverRaceTest, WithoutDrivingLinesTheTargetIs400TimesTheCatchup)
{
    StartOval(2);
    qcBladeSim& blade = *blades[1];
    qcAIDriver& driver = *DriverOf(&blade);
    FcPOD32Array<qcAIDrivingLine*> lines;
    std::swap(lines, server->p_track->best_lines);
    PutBladeAt(blade, 3.0f);
    driver.Think(blade, kFrame, blade.yoke);
    const float factor = std::fmin(std::fmax(qcAICatchup::GetEffectiveFactor(blade), 0.7f), 1.05f);
    EXPECT_NEAR(driver.GetTargetSpeed(), 400.0f * factor, 1e-3f);
    EXPECT_EQ(driver.GetLineIndex(), 0u);
    std::swap(lines, server->p_track->best_lines);
    // With its lines the target comes from the line's curvature.
    driver.Think(blade, kFrame, blade.yoke);
    EXPECT_NE(driver.GetTargetSpeed(), 400.0f * factor);
}

TEST_F(AIDriverRaceTest, ABladeWhosePlayerHasGoneIsNotDriven)
{
    StartOval(2);
    qcBladeSim& blade = *blades[1];
    qcAIDriver& driver = *DriverOf(&blade);
    PutBladeAt(blade, 3.0f);
    driver.Think(blade, kFrame, blade.yoke);
    qiPlayer* player = blade.player;
    blade.player = nullptr;
    driver.Think(blade, kFrame, blade.yoke);
    qcYoke neutral;
    neutral.Reset();
    EXPECT_EQ(driver.GetYoke(), neutral);
    EXPECT_EQ(driver.GetCounts().skipped, 1u);
    blade.player = player;
}

TEST_F(AIDriverRaceTest, OnTheStripAFinishedBladeBrakesWithFourAndItsStateStaysInRange)
{
    StartOval(2, "strip");
    qcBladeSim& blade = *blades[1];
    qcAIDriver& driver = *DriverOf(&blade);
    PutBladeAt(blade, 9.0f);
    blade.velocity = {0.0f, 0.0f, 200.0f};
    PlayerOf(1)->finished = 1;
    PlayerOf(1)->final_place = 2;
    for (int i = 0; i < 30; ++i) {
        driver.Think(blade, kFrame, blade.yoke);
    }
    EXPECT_EQ(driver.GetYoke().brake.value, 4.0f);
    EXPECT_EQ(driver.GetYoke().brake.pressed, 1);
    EXPECT_EQ(driver.GetYoke().throttle.value, 0.0f);
    EXPECT_EQ(driver.GetCounts().strip_finish_brakes, 30u);
    // The loser's gesture.
    EXPECT_EQ(driver.GetYoke().gesture, 6u);
    // The blade takes the brake as full braking; its state's fields stay
    // within their widths.
    blade.yoke = driver.GetYoke();
    blade.Update(kFrame, false);
    qsBladeState state;
    blade.GetBladeState(state);
    EXPECT_LE(state.brakes, 1.0f);
    EXPECT_GE(state.brakes, 0.0f);
}

// Six segments of first sections 10 long in a ring, obstacles in the 2nd,
// 3rd and 5th: a look-ahead takes the records of the segments it reaches in
// ring order, the same when the segments it found are reused, and again
// from the walk for another look-ahead.
TEST(AIStaticObstacles, TheLookAheadTakesTheRecordsOfTheSegmentsItReaches)
{
    qcTrackSegment* segments[6];
    for (u32 i = 0; i < 6; ++i) {
        segments[i] = qcTrackSegment::Create();
        qcAISegment* section = qcAISegment::Create();
        section->length = 10.0f;
        segments[i]->ai_segments.Add(section);
    }
    for (u32 i = 0; i < 6; ++i) {
        segments[i]->p_next = segments[(i + 1) % 6];
        segments[(i + 1) % 6]->p_prev = segments[i];
    }
    for (u32 i : {1u, 2u, 4u}) {
        for (u32 k = 0; k <= i % 2; ++k) {
            segments[i]->obstacles.Add({});
        }
    }
    const auto collect = [&](float lookAhead, u32 from) {
        qtAIObstacleList list;
        CollectStaticObstacles(list, lookAhead, segments[from]);
        return std::vector<qcAIAvoidanceKnowledge*>(list.begin(), list.end());
    };
    const std::vector<qcAIAvoidanceKnowledge*> firstThree = {&segments[1]->obstacles[0], &segments[1]->obstacles[1],
                                                             &segments[2]->obstacles[0]};
    for (int pass = 0; pass < 2; ++pass) {
        // 25 reaches the 3rd segment (25, 15, 5 left on entering each).
        EXPECT_EQ(collect(25.0f, 0), firstThree);
        // 30 stops on entering the 4th.
        EXPECT_EQ(collect(30.0f, 0), firstThree);
    }
    // From the 4th, round past the start: the 5th, then the 2nd.
    EXPECT_EQ(collect(45.0f, 3).size(), 3u);
    EXPECT_EQ(collect(45.0f, 3)[0], &segments[4]->obstacles[0]);
    // Round the whole ring at most once.
    EXPECT_EQ(collect(1000.0f, 2).size(), 4u);

    for (qcTrackSegment* segment : segments) {
        segment->Destroy();
    }
}

// Human blades left standing on the grid, as a player who never touches the
// controls leaves one: the AI blades go round them at the start, and when
// the field comes round again, rather than carrying them off.
struct StandingCase {
    const char* track;
    u32 humans;
};

std::string StandingCaseName(const ::testing::TestParamInfo<StandingCase>& info)
{
    std::string name = info.param.track;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name + "_" + std::to_string(info.param.humans);
}

class AIStandingBladesTest : public AIDriverRaceTest, public ::testing::WithParamInterface<StandingCase> {
protected:
    void SetUp() override
    {
        AIDriverRaceTest::SetUp();
        StartHostRace(GetParam().humans, Event(GetParam().track, 8, 3));
        for (u32 h = 0; h < GetParam().humans; ++h) {
            start.push_back(server->GetPlayer(h)->blade->position);
        }
        moved.assign(GetParam().humans, 0.0f);
        fastest.assign(GetParam().humans, 0.0f);
    }
    // Steps on, keeping how far each standing blade has got from its place
    // and, once it has settled from its place on the grid, its top speed.
    void Race(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            Step();
            ++stepped;
            for (u32 h = 0; h < GetParam().humans; ++h) {
                const qcBladeSim& blade = *server->GetPlayer(h)->blade;
                moved[h] = std::fmax(moved[h], (blade.position - start[h]).Length());
                if (stepped > kSettled) {
                    fastest[h] = std::fmax(fastest[h], blade.velocity.Length());
                }
            }
        }
    }
    bool AllAIFinished() const
    {
        for (u32 i = GetParam().humans; i < 8; ++i) {
            if (server->GetPlayer(i)->finished == 0) {
                return false;
            }
        }
        return true;
    }

    // Let go at the end of the countdown (about 2.4 s in), a blade settles
    // by 5 s (it slides about 2 units as it does).
    static constexpr int kSettled = 300;
    int stepped = 0;
    std::vector<FcVector> start;
    std::vector<float> moved;
    std::vector<float> fastest;
};

// With room to pass (one standing blade at the back of the grid, or one
// there and one at the front, on a road 20 units wide or more), each moves
// less than 10 world units over the start and the field's first time round
// (30 s).
class AIStandingBladesWithRoomTest : public AIStandingBladesTest {};

TEST_P(AIStandingBladesWithRoomTest, AreGoneRoundAtTheStartAndWhenTheFieldComesRound)
{
    Race(1800);
    for (u32 h = 0; h < GetParam().humans; ++h) {
        EXPECT_LT(moved[h], 10.0f) << "standing blade " << h;
    }
}

INSTANTIATE_TEST_SUITE_P(TracksAndGrids, AIStandingBladesWithRoomTest,
                         ::testing::Values(StandingCase{"oval", 1}, StandingCase{"oval", 2},
                                           StandingCase{"ridgeway", 1}, StandingCase{"ridgeway", 2}),
                         StandingCaseName);

// The AI blade on the grid just behind a standing one gives up its power
// start: fired, it would drive straight into it.
TEST_F(AIDriverRaceTest, NoPowerStartIntoABladeStandingJustAhead)
{
    StartHostRace(2, Event("oval", 8, 3));
    // Player 1 takes the front place, player 3 the place behind it.
    qcBladeSim& front = *server->GetPlayer(1)->blade;
    qcBladeSim& behind = *server->GetPlayer(3)->blade;
    ASSERT_EQ(behind.power_uses, 1u);
    const FcVector start = front.position;
    bool boosted = false;
    for (int step = 0; step < 600; ++step) {
        Step();
        boosted = boosted || behind.power_move == qcBladeSim::kPowerBoost;
    }
    EXPECT_EQ(DriverOf(&behind)->GetCounts().power_starts_dropped, 1u);
    EXPECT_FALSE(boosted);
    EXPECT_LT((front.position - start).Length(), 10.0f);
}

// Three or four standing blades close the road across the front of the grid:
// there is no way round them. The blades behind wait, then make their way
// through at a crawl, parting them: over the start (15 s) none is knocked
// faster than 40 units a second (90 mph, a seventh of racing speed) or
// further than 100 units, and the AI blades all finish the race.
class AIStandingBladesAcrossTheRoadTest : public AIStandingBladesTest {};

TEST_P(AIStandingBladesAcrossTheRoadTest, AreNudgedThroughAtACrawlAndTheRaceEnds)
{
    Race(900);
    for (u32 h = 0; h < GetParam().humans; ++h) {
        EXPECT_LT(fastest[h], 40.0f) << "standing blade " << h;
        EXPECT_LT(moved[h], 100.0f) << "standing blade " << h;
    }
    for (int lap = 0; lap < 100 && !AllAIFinished(); ++lap) {
        Race(120);
    }
    EXPECT_TRUE(AllAIFinished());
}

INSTANTIATE_TEST_SUITE_P(TracksAndGrids, AIStandingBladesAcrossTheRoadTest,
                         ::testing::Values(StandingCase{"oval", 3}, StandingCase{"oval", 4},
                                           StandingCase{"ridgeway", 3}, StandingCase{"ridgeway", 4}),
                         StandingCaseName);
