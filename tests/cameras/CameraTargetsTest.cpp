// Shots aimed at blades: the target selectors, the random and nearest
// blades, a shot found through its target's own cameras, a "Random" shot
// drawn from its source list, and the chase camera behind a blade proxy.
#include "blades/qcBladeProxy.h"
#include "blades/qiProxy.h"
#include "cameras/CameraLinks.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/qcCameraDirector.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "tests/cameras/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The least proxy: a place on the lap and one camera of its own, found under
// any type name.
class TestProxy : public qiProxy {
public:
    explicit TestProxy(float lap_distance = 0.0f) { cursor.lap_distance = lap_distance; }
    ~TestProxy() override
    {
        if (m_camera != nullptr) {
            m_camera->Destroy();
        }
    }

    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    const FcVector* GetVelocity() const override { return &velocity; }
    const FcVector* GetPosition() const override { return &position; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override
    {
        ++finds;
        return m_camera;
    }

    qiCameraItem* Camera() const { return m_camera; }

    FcVector velocity;
    FcVector position;
    FcQuaternion orientation;
    qsAISegmentCursor cursor;
    int finds = 0;

private:
    qcChaseCam* m_camera = qcChaseCam::Create();
};

// A director whose client is a roster the test sets.
class RosterDirector : public qcCameraDirector {
public:
    qsCameraRoster GetRoster() const override { return roster; }
    qsCameraRoster roster;
};

qsCameraRoster MakeRoster(std::vector<TestProxy*> blades, std::vector<u32> controls, float lap = 100.0f)
{
    qsCameraRoster roster;
    roster.player_count = static_cast<u32>(blades.size());
    roster.lap_length = lap;
    for (u32 i = 0; i < blades.size(); ++i) {
        if (blades[i] != nullptr) {
            roster.players[i].exists = true;
            roster.players[i].blade = blades[i];
            roster.players[i].control = controls[i];
            roster.players[i].lap_distance = blades[i]->cursor.lap_distance;
        }
    }
    return roster;
}

} // namespace

TEST(CameraTargets, NearestAheadAndBehindAcrossTheStartLine)
{
    TestProxy a(10.0f);
    TestProxy b(95.0f);
    TestProxy c(30.0f);
    TestProxy d(60.0f);
    const qsCameraRoster roster = MakeRoster({&a, &b, &c, &d}, {0, 2, 2, 2});
    const struct Case {
        TestProxy* self;
        TestProxy* ahead;
        TestProxy* behind;
    } cases[] = {
        {&a, &c, &b},  // 95 is 15 behind 10, across the line
        {&b, &a, &d},  // 10 is 15 ahead of 95
        {&d, &b, &c},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(FindNearestAhead(roster, k.self), k.ahead);
        EXPECT_EQ(FindNearestBehind(roster, k.self), k.behind);
    }
    // One player alone has nobody near.
    const qsCameraRoster alone = MakeRoster({&a}, {0});
    EXPECT_EQ(FindNearestAhead(alone, &a), nullptr);
    EXPECT_EQ(FindNearestBehind(alone, &a), nullptr);
}

TEST(CameraTargets, RandomBladesFollowTheirFilters)
{
    TestProxy human1;
    TestProxy human2;
    TestProxy ai1;
    TestProxy ai2;
    const qsCameraRoster roster = MakeRoster({&human1, &ai1, &human2, &ai2}, {0, 2, 0, 2});
    RestartRandom(3);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(PickRandomBlade(roster, &human1, true, 0), &human2);
        qiProxy* computer = PickRandomBlade(roster, &human1, true, 2);
        EXPECT_TRUE(computer == &ai1 || computer == &ai2);
        EXPECT_NE(PickRandomBlade(roster, &human1, false, 0), &human1);
    }
    // No other human: a computer blade instead.
    const qsCameraRoster one = MakeRoster({&human1, &ai1}, {0, 2});
    EXPECT_EQ(PickRandomBlade(one, &human1, true, 0), &ai1);
    // A finished blade is never picked.
    qsCameraRoster finished = one;
    finished.players[1].finished = true;
    EXPECT_EQ(PickRandomBlade(finished, &human1, false, 0), nullptr);
    // A single player with itself excluded: nobody.
    const qsCameraRoster alone = MakeRoster({&human1}, {0});
    EXPECT_EQ(PickRandomBlade(alone, &human1, false, 0), nullptr);
    EXPECT_EQ(PickRandomBlade(alone, nullptr, false, 0), &human1);
}

TEST(CameraTargets, SelectorsName)
{
    RosterDirector director;
    TestProxy self(10.0f);
    TestProxy other(20.0f);
    TestProxy p1(80.0f);
    director.roster = MakeRoster({&p1, nullptr, &other, &self}, {0, 0, 2, 2});
    const struct Case {
        u32 selector;
        bool second;
        qiProxy* expected;
    } cases[] = {
        {0, false, &self}, {0, true, &other}, {13, true, &self}, {14, false, &other},
        {1, false, &p1},      // player 0
        {2, false, nullptr},  // an empty slot
        {5, false, nullptr},  // beyond the player count
        {18, false, &other},  // the only computer blade other than self
        {20, false, &other},  // nearest ahead of 10: 20
        {21, false, &p1},     // nearest behind 10: 80, across the line
        {16, false, nullptr}, // no leader
        {23, false, nullptr},
        {99, false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(director.SelectShotTarget(&self, c.selector, c.second, &other), c.expected) << c.selector;
    }
    // Without a client (no players) the selectors that need one give null,
    // even the random ones.
    director.roster = qsCameraRoster{};
    EXPECT_EQ(director.SelectShotTarget(&self, 17, false, &other), nullptr);
    EXPECT_EQ(director.SelectShotTarget(&self, 20, false, &other), nullptr);
    EXPECT_EQ(director.SelectShotTarget(&self, 13, false, &other), &self);
}

TEST(CameraTargets, AShotOfOwnProviderFindsItsCameraThroughItsTarget)
{
    qcCameraDirector director;
    TestProxy self;
    TestProxy other;
    qsShotState state;
    // List 3 shot 1: "CAM_LeftShoulder" on 13/14, own provider; the
    // director (the provider passed) has no such camera.
    ASSERT_TRUE(state.StartShot(3, 1, &self, &other, &director, false));
    EXPECT_EQ(state.camera, self.Camera());
    EXPECT_EQ(state.target, &self);
    EXPECT_EQ(state.second_target, &other);
    EXPECT_FLOAT_EQ(state.duration, 2.0f);
    EXPECT_EQ(self.finds, 1);
    EXPECT_EQ(other.finds, 0);
}

TEST(CameraTargets, ARandomShotPlaysTheShotDrawnFromItsSource)
{
    RosterDirector director;
    TestProxy first;
    TestProxy second(30.0f);
    director.roster = MakeRoster({&first, &second}, {0, 2});
    qsShotState state;
    // List 9: one "Random" shot on player 1, drawn from list 7.
    ASSERT_TRUE(state.StartShot(9, 0, nullptr, nullptr, &director, false));
    EXPECT_EQ(state.list, 9);
    EXPECT_EQ(state.shot, 0);
    EXPECT_EQ(state.camera, first.Camera());
    EXPECT_EQ(state.target, &first);
    // The drawn shot's own duration applies, and list 7 records it.
    const s32 drawn = director.lists[7].current;
    ASSERT_GE(drawn, 0);
    ASSERT_LT(drawn, 3);
    EXPECT_EQ(state.duration, director.lists[7].shots[static_cast<u32>(drawn)].duration);
    EXPECT_EQ(director.lists[9].current, -1);
    // List 10's second shot aims at player 2 and the blade nearest behind
    // it; the shot drawn from list 7 then aims at its self twice.
    qsShotState quick;
    ASSERT_TRUE(quick.StartShot(10, 1, nullptr, nullptr, &director, false));
    EXPECT_EQ(quick.target, &second);
    EXPECT_EQ(quick.second_target, &second);
    // So it plays without anyone behind player 2 as well; without player 2
    // it does not.
    director.roster = MakeRoster({nullptr, &second}, {0, 2});
    EXPECT_TRUE(quick.StartShot(10, 1, nullptr, nullptr, &director, false));
    director.roster = MakeRoster({&first}, {0});
    EXPECT_FALSE(quick.StartShot(10, 1, nullptr, nullptr, &director, false));
}

TEST(CameraTargets, ChaseCamGlanceTurnsAboutTheParentHalfATurn)
{
    const u32 frameMs = FcFrameClock::Global().game_frame_ms;
    FcFrameClock::Global().game_frame_ms = 0;
    qcBladeProxy* blade = qcBladeProxy::Create();
    ASSERT_NE(blade, nullptr);
    // The camera on a node 1 above its parent (the pivot) at (5, 0, 5).
    BladeRig<qcChaseCam> rig({5.0f, 0.0f, 5.0f});
    FcSceneNode* mount = FcSceneNode::Create();
    mount->transform.translation = {0.0f, 1.0f, 0.0f};
    FiSceneNode::RemoveItem(rig.blade, rig.item);
    FiSceneNode::AddChild(rig.blade, mount);
    FiSceneNode::AddItem(mount, rig.item);
    rig.Update(0.0f);
    rig.item->offset = {0.0f, 0.0f, -2.5f};

    qsCameraContext context;
    context.target_blade = blade;
    FsCameraFrame ahead;
    rig.item->GetViewTransform(ahead, &context);
    blade->glance = 1.0f;
    FsCameraFrame back;
    rig.item->GetViewTransform(back, &context);
    // Eye (5, 1, 2.5) turned half a turn about the pivot's vertical: (5, 1, 7.5).
    ExpectNear(ahead.position, {5.0f, 1.0f, 2.5f}, 1e-4f, "eye ahead");
    ExpectNear(back.position, {5.0f, 1.0f, 7.5f}, 1e-4f, "eye back");
    ExpectNear(back.forward, -ahead.forward, 1e-5f, "looking back");
    ExpectNear(back.up, ahead.up, 1e-5f, "no roll");
    blade->Destroy();
    FcFrameClock::Global().game_frame_ms = frameMs;
}

TEST(CameraTargets, ChaseCamShakeGrowsWithTheTargetBladesSpeedDamageAndRpm)
{
    const u32 frameMs = FcFrameClock::Global().game_frame_ms;
    const bool shake = IsCameraShakeOn();
    SetCameraShakeOn(true);
    FcFrameClock::Global().game_frame_ms = 16;
    qcBladeProxy* blade = qcBladeProxy::Create();
    ASSERT_NE(blade, nullptr);
    BladeRig<qcChaseCam> rig;
    rig.item->PostLoad();
    rig.item->offset = {0.0f, 0.0f, -2.5f};
    qsCameraContext context;
    context.target_blade = blade;
    const auto turn = [&] {
        FsCameraFrame still;
        SetCameraShakeOn(false);
        rig.item->GetViewTransform(still, &context);
        SetCameraShakeOn(true);
        RestartRandom(5);
        FsCameraFrame shaken;
        rig.item->GetViewTransform(shaken, &context);
        return (shaken.forward - still.forward).Length();
    };
    const float atRest = turn();
    blade->display_state.velocity = {0.0f, 0.0f, 700.0f};  // 2520 km/h: full speed shake
    const float fast = turn();
    blade->display_state.damage = 1.0f;
    const float damaged = turn();
    EXPECT_EQ(atRest, 0.0f);
    EXPECT_GT(fast, 0.0f);
    EXPECT_NEAR(damaged / fast, 3.0f, 0.05f);  // (1 + 2 x 1^2) times the speed shake
    blade->Destroy();
    SetCameraShakeOn(shake);
    FcFrameClock::Global().game_frame_ms = frameMs;
}
