// The shot state: starting shots, drawing them at random with and without
// usage counts, stepping through a list, when a shot is over, what Advance
// does, and how Begin settles a generated camera.
#include "cameras/items/qcChaseCam.h"
#include "cameras/qcCameraDirector.h"
#include "tests/cameras/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Finds one camera for whichever of the named types it is told to serve
// (any type when the list is empty).
class TestProvider : public qiCameraProvider {
public:
    TestProvider() : m_camera(qcChaseCam::Create()) {}
    ~TestProvider() { m_camera->Destroy(); }
    TestProvider(const TestProvider&) = delete;
    TestProvider& operator=(const TestProvider&) = delete;

    qiCameraItem* FindCamera(const FcString& type_name, FiClass*, qiProxy*) override
    {
        ++calls;
        if (serves.empty()) {
            return m_camera;
        }
        for (const char* name : serves) {
            if (type_name == FcString(name)) {
                return m_camera;
            }
        }
        return nullptr;
    }

    qiCameraItem* Camera() const { return m_camera; }

    std::vector<const char*> serves;
    int calls = 0;

private:
    qcChaseCam* m_camera;
};

// List 1: "CAM_Head", "CAM_Chase", "CAM_Bumper", "CAM_Cockpit", all aimed
// at self/other (0/0), through the provider given.
constexpr s32 kInGame = 1;

} // namespace

TEST(ShotState, StartRandomPrefersTheLeastUsedShotOtherThanTheCurrent)
{
    qcCameraDirector director;
    TestProvider provider;
    director.lists[kInGame].current = 2;
    FcArray<u32> usage;
    for (u32 count : {3u, 1u, 1u, 2u}) {
        usage.Add(count);
    }
    qsShotState state;
    RestartRandom();
    ASSERT_TRUE(state.StartRandom(kInGame, nullptr, nullptr, &provider, &usage));
    // Candidates 0, 1, 3; the lowest count is shot 1's alone.
    EXPECT_EQ(state.shot, 1);
    EXPECT_EQ(state.list, kInGame);
    EXPECT_EQ(state.flags, u32(qsShotState::kSingleShot));
    EXPECT_EQ(state.camera, provider.Camera());
    const u32 expected[] = {3, 2, 1, 2};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(usage[i], expected[i]) << i;
    }
    EXPECT_EQ(director.lists[kInGame].current, 1);
}

TEST(ShotState, StartRandomTakesTheOnlyPlayableShotEvenWhenCurrent)
{
    qcCameraDirector director;
    TestProvider provider;
    provider.serves = {"CAM_Chase"};
    for (bool withUsage : {false, true}) {
        director.lists[kInGame].current = 1;
        FcArray<u32> usage;
        usage.Add(0u);  // shorter than the list: the others count as unused
        qsShotState state;
        ASSERT_TRUE(state.StartRandom(kInGame, nullptr, nullptr, &provider, withUsage ? &usage : nullptr));
        EXPECT_EQ(state.shot, 1) << withUsage;
        EXPECT_EQ(usage[0], 0u);
    }
}

TEST(ShotState, StartRandomWithoutCountsAvoidsTheCurrentShot)
{
    qcCameraDirector director;
    TestProvider provider;
    qsShotState state;
    RestartRandom(11);
    for (int i = 0; i < 40; ++i) {
        const s32 before = director.lists[kInGame].current;
        ASSERT_TRUE(state.StartRandom(kInGame, nullptr, nullptr, &provider, nullptr));
        EXPECT_NE(state.shot, before);
        EXPECT_EQ(director.lists[kInGame].current, state.shot);
    }
}

TEST(ShotState, AFailedStartChangesNothing)
{
    qcCameraDirector director;
    TestProvider provider;
    provider.serves = {"CAM_Nothing"};
    qsShotState state;
    state.list = 3;
    state.shot = 4;
    state.flags = 0;
    EXPECT_FALSE(state.StartRandom(kInGame, nullptr, nullptr, &provider, nullptr));
    EXPECT_FALSE(state.StartShot(kInGame, 0, nullptr, nullptr, &provider, false));
    // With fallback: the step from the shot finds nothing either, and the
    // list and shot come back.
    EXPECT_FALSE(state.StartShot(kInGame, 0, nullptr, nullptr, &provider, true));
    EXPECT_EQ(state.list, 3);
    EXPECT_EQ(state.shot, 4);
    EXPECT_EQ(state.camera, nullptr);
    // Lists and shots out of range.
    for (const auto& at : {std::pair<s32, s32>{27, 0}, {-1, 0}, {kInGame, 4}, {kInGame, -1}}) {
        EXPECT_FALSE(state.StartShot(at.first, at.second, nullptr, nullptr, &provider, false));
    }
}

TEST(ShotState, StartShotFallsBackToTheNextPlayableShot)
{
    qcCameraDirector director;
    TestProvider provider;
    provider.serves = {"CAM_Bumper"};
    qsShotState state;
    ASSERT_TRUE(state.StartShot(kInGame, 0, nullptr, nullptr, &provider, true));
    EXPECT_EQ(state.shot, 2);
    EXPECT_EQ(state.flags, 0u);
    // From the shot after it, the step wraps round to it again.
    ASSERT_TRUE(state.StartShot(kInGame, 3, nullptr, nullptr, &provider, true));
    EXPECT_EQ(state.shot, 2);
}

TEST(ShotState, StepForwardAndBackWithAndWithoutWrap)
{
    qcCameraDirector director;
    TestProvider provider;
    const struct Case {
        s32 from;
        u32 direction;
        bool wrap;
        bool result;
        s32 to;
    } cases[] = {
        {3, qsShotState::kForward, false, false, 3},  // the last shot stays
        {3, qsShotState::kForward, true, true, 0},
        {1, qsShotState::kForward, false, true, 2},
        {0, qsShotState::kBack, false, false, 0},
        {0, qsShotState::kBack, true, true, 3},
        {2, qsShotState::kBack, false, true, 1},
    };
    for (const Case& c : cases) {
        qsShotState state;
        ASSERT_TRUE(state.StartShot(kInGame, c.from, nullptr, nullptr, &provider, false));
        EXPECT_EQ(state.Step(c.direction, c.wrap, &provider), c.result) << c.from << " " << c.direction;
        EXPECT_EQ(state.shot, c.to) << c.from << " " << c.direction;
        EXPECT_EQ(state.camera, provider.Camera());
    }
    // A single shot does not step.
    qsShotState single;
    ASSERT_TRUE(single.StartRandom(kInGame, nullptr, nullptr, &provider, nullptr));
    const s32 shot = single.shot;
    EXPECT_FALSE(single.Step(qsShotState::kForward, true, &provider));
    EXPECT_EQ(single.shot, shot);
}

TEST(ShotState, WhenAShotIsOver)
{
    TestProvider provider;  // a chase camera: length 0, usable for anything
    const struct Case {
        bool camera;
        float duration;
        float elapsed;
        bool over;
    } cases[] = {
        {false, 5.0f, 0.0f, true},
        {true, 0.0f, 1000.0f, false},  // endless
        {true, 2.0f, 2.0f, false},
        {true, 2.0f, 2.01f, true},
        {true, -1.0f, 0.0f, false},    // the camera's length (0)...
        {true, -1.0f, 0.016f, true},   // ...is past after the first frame
    };
    for (const Case& c : cases) {
        qsShotState state;
        state.camera = c.camera ? provider.Camera() : nullptr;
        state.duration = c.duration;
        state.elapsed = c.elapsed;
        EXPECT_EQ(state.IsOver(), c.over) << c.duration << " " << c.elapsed;
    }
}

TEST(ShotState, AdvanceStepsASequenceAndEndsASingleShot)
{
    qcCameraDirector director;
    director.mode = qcCameraDirector::kInGame;
    TestProvider provider;
    qsShotState state;
    state.mode = director.mode;
    ASSERT_TRUE(state.StartShot(2, 3, nullptr, nullptr, &provider, false));  // "CAM_Bumper", 3 s
    EXPECT_FALSE(state.Advance(2.0f, &provider));
    EXPECT_FALSE(state.Advance(1.0f, &provider));
    EXPECT_TRUE(state.Advance(0.1f, &provider));  // over: on to shot 4
    EXPECT_EQ(state.shot, 4);
    EXPECT_EQ(state.elapsed, 0.0f);

    provider.serves = {"CAM_Bumper"};
    ASSERT_TRUE(state.StartRandom(2, nullptr, nullptr, &provider, nullptr));  // a single 3 s shot
    EXPECT_FALSE(state.Advance(1.0f, &provider));
    EXPECT_TRUE(state.Advance(5.0f, &provider));
    EXPECT_EQ(state.list, -1);
    EXPECT_EQ(state.camera, nullptr);
    provider.serves.clear();

    // A change of the director's mode resets the state at its next Advance.
    ASSERT_TRUE(state.StartShot(kInGame, 0, nullptr, nullptr, &provider, false));
    director.mode = qcCameraDirector::kPostRace;
    EXPECT_TRUE(state.Advance(0.0f, &provider));
    EXPECT_EQ(state.mode, u32(qcCameraDirector::kPostRace));
    EXPECT_EQ(state.list, -1);
    EXPECT_EQ(state.shot, -1);
    EXPECT_EQ(state.duration, 0.0f);
}

TEST(ShotState, BeginSettlesTheGeneratedCameraWithOneStillAndTwentyTenthUpdates)
{
    qcCameraDirector director;
    const struct Case {
        float duration;
        float phase;
    } cases[] = {
        {3.0f, 2.0f / 3.0f},  // a 3-second shot starts two thirds in
        {0.0f, 2.0f},         // no positive duration: by dt
        {-1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        qsShotState state;
        state.duration = c.duration;
        state.elapsed = 4.0f;
        RestartRandom();
        // List 6: the track overview, G1, with random across fractions in
        // both specs (drawn once, in the still update).
        state.Begin(6, 0);
        EXPECT_EQ(DrawsSinceRestart(), 2) << c.duration;
        EXPECT_NEAR(state.motion.phase, c.phase, 1e-5f) << c.duration;
        EXPECT_EQ(state.elapsed, 0.0f);
        EXPECT_EQ(director.lists[6].current, 0);
        EXPECT_EQ(state.motion.block.motion_type, 2u);
        EXPECT_EQ(state.motion.yaw.mode, 3u);  // preset 7
        // The list keeps its -1; the state's copy has a fraction in range.
        EXPECT_EQ(director.lists[6].shots[0].block.camera.across, -1.0f);
        EXPECT_EQ(director.lists[6].shots[0].block.look.across, -1.0f);
        for (float f : {state.motion.block.camera.across, state.motion.block.look.across}) {
            EXPECT_GE(f, 0.1f);
            EXPECT_LE(f, 0.9f);
        }
    }
}

TEST(ShotState, BeginWithoutAValidListTouchesNoList)
{
    qcCameraDirector director;
    s32 before[kCameraShotListCount];
    for (u32 i = 0; i < kCameraShotListCount; ++i) {
        director.lists[i].current = static_cast<s32>(i) + 100;
        before[i] = director.lists[i].current;
    }
    qsShotState state;
    state.motion.phase = 0.7f;
    state.elapsed = 3.0f;
    for (s32 list : {-1, -2, -27, 27, 1000}) {
        state.Begin(list, 0);
        EXPECT_EQ(state.elapsed, 0.0f);
        EXPECT_EQ(state.motion.phase, 0.0f);
    }
    for (u32 i = 0; i < kCameraShotListCount; ++i) {
        EXPECT_EQ(director.lists[i].current, before[i]) << i;
    }
    // A valid list takes the shot index even beyond its shots.
    state.Begin(kInGame, 9);
    EXPECT_EQ(director.lists[kInGame].current, 9);
}

TEST(ShotState, WithoutADirectorNothingStarts)
{
    ASSERT_EQ(qcCameraDirector::Get(), nullptr);
    TestProvider provider;
    qsShotState state;
    EXPECT_FALSE(state.StartShot(kInGame, 0, nullptr, nullptr, &provider, true));
    EXPECT_FALSE(state.StartRandom(kInGame, nullptr, nullptr, &provider, nullptr));
    EXPECT_FALSE(state.Step(qsShotState::kForward, true, &provider));
    EXPECT_EQ(provider.calls, 0);
    state.Begin(kInGame, 0);
    EXPECT_EQ(state.list, -1);
}

TEST(ShotState, TestShotRefusesMissingTargetsAndRandomWithoutSource)
{
    qcCameraDirector director;
    TestProvider provider;
    qsShotCandidate out;
    // List 3 aims at self (13) and other (14): both are required.
    EXPECT_FALSE(director.TestShot(3, 1, nullptr, nullptr, &provider, out));
    // A "Random" shot with no source list never starts.
    director.lists[9].shots[0].source_list = -1;
    EXPECT_FALSE(director.TestShot(9, 0, nullptr, nullptr, &provider, out));
    // A "Random" shot whose first target (player 1) is missing fails too.
    director.lists[9].shots[0].source_list = 7;
    EXPECT_FALSE(director.TestShot(9, 0, nullptr, nullptr, &provider, out));
    // A shot aimed at self/other (0/0) plays with neither.
    ASSERT_TRUE(director.TestShot(kInGame, 2, nullptr, nullptr, &provider, out));
    EXPECT_EQ(out.list_begun, kInGame);
    EXPECT_EQ(out.shot_begun, 2);
    EXPECT_EQ(out.camera, provider.Camera());
}
