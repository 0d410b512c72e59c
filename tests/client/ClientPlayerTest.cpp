// The client's race player: its lap record, the controller rumble its
// blade's state drives and its sound listener.
#include "blades/qcBladeProxy.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "tests/support/tsIdleProgressDatabase.h"
#include "services/input/FiInputController.h"
#include "services/sound/FiListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A pad that keeps every rumble it is sent.
class tRumblePad final : public FiInputController {
public:
    u32 GetType() const override { return type; }
    const FcString& GetName() const override { return m_name; }
    const FsGuid& GetProductGuid() const override { return m_guid; }
    const FsGuid& GetInstanceGuid() const override { return m_guid; }
    u32 GetPort() const override { return port; }
    bool IsConnected() const override { return true; }
    void SetRumble(float a, float b) override { sent.push_back({a, b}); }
    void SetDeadZone(float) override {}

    struct sRumble {
        float left;
        float right;
    };
    u32 type = kTypeGamepad;
    u32 port = 0;
    std::vector<sRumble> sent;

private:
    FcString m_name;
    FsGuid m_guid;
};

// Settings whose vibration option is off on one port.
class tVibrationSettings final : public tsIdleProgressDatabase {
public:
    bool IsVibrationOn(u32 port) const override { return port != off_port; }
    u32 off_port = 1;
};

// A racing player with a blade at rest, in low gear, undamaged.
struct tRacer {
    qcClientPlayer* player = qcClientPlayer::Create();
    qcBladeProxy* proxy = qcBladeProxy::Create();
    tRacer()
    {
        player->state = qiPlayer::kStateRacing;
        player->proxy = proxy;
    }
    ~tRacer()
    {
        player->Destroy();
        proxy->Destroy();
    }
    qsBladeState& Blade() { return proxy->display_state; }
};

}  // namespace

TEST(ClientPlayer, ANewPlayerHasNoLapCountUntilARaceStarts)
{
    qcClientPlayer* player = qcClientPlayer::Create();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->lap_data.lap_count, 255);
    EXPECT_EQ(player->profile.human, 1);
    EXPECT_EQ(player->profile.auto_gears, 1);
    // Four records: the ring keeps the newest three lap times.
    for (float time : {30.0f, 31.0f, 32.0f, 33.0f}) {
        sLapData lap;
        lap.last_lap_time = time;
        lap.lap_count = 2;
        player->TakeLapData(lap);
    }
    EXPECT_EQ(player->lap_data.last_lap_time, 33.0f);
    EXPECT_EQ(player->lap_times.count, 3u);
    EXPECT_EQ(player->lap_times.items[0], 33.0f);
    EXPECT_EQ(player->lap_times.items[1], 31.0f);
    EXPECT_EQ(player->lap_times.items[2], 32.0f);
    player->ResetRaceState();
    EXPECT_EQ(player->lap_data.lap_count, -1);  // a circuit: the first crossing starts lap 0
    EXPECT_EQ(player->lap_data.last_lap_time, 0.0f);
    EXPECT_EQ(player->lap_times.count, 0u);
    player->Destroy();
}

TEST(ClientPlayer, MotionStatesFollowTheControl)
{
    struct sCase {
        s32 state;
        float value, previous;
        s32 next;
    };
    const sCase cases[] = {
        {0, 0.0f, 0.0f, 0}, {0, 0.3f, 0.0f, 1}, {1, 0.6f, 0.3f, 1}, {1, 1.0f, 0.6f, 2}, {1, 0.2f, 0.6f, 3},
        {2, 1.0f, 1.0f, 2}, {2, 0.9f, 1.0f, 3}, {3, 0.5f, 0.9f, 3}, {3, 0.0f, 0.5f, 0}, {3, 0.6f, 0.5f, 1},
    };
    for (const sCase& c : cases) {
        EXPECT_EQ(qcClientPlayer::UpdateMotionState(c.state, c.value, c.previous, 0.0f, 1.0f), c.next)
            << "from " << c.state << " at " << c.value << " after " << c.previous;
    }
}

TEST(ClientPlayerRumble, WhatThePadIsSent)
{
    tRacer racer;
    tRumblePad pad;
    // At rest, low gear, no damage, nothing playing: both motors still.
    racer.player->UpdateRumble(&pad, 1.0f / 60.0f);
    ASSERT_EQ(pad.sent.size(), 1u);
    EXPECT_EQ(pad.sent[0].left, 0.0f);
    EXPECT_EQ(pad.sent[0].right, 0.0f);

    // Brakes pressed over two frames: a demand of 0.2 starts with a kick of
    // 0.33, then is sent as it is; full brakes come to rest and knock the
    // right motor once.
    const float brakes[] = {0.3f, 0.6f, 1.0f, 1.0f};
    const tRumblePad::sRumble expected[] = {{0.33f, 0.0f}, {0.2f, 0.0f}, {0.0f, 0.33f}, {0.0f, 0.0f}};
    for (u32 i = 0; i < 4; ++i) {
        racer.Blade().brakes = brakes[i];
        racer.player->UpdateRumble(&pad, 1.0f / 60.0f);
        ASSERT_EQ(pad.sent.size(), i + 2);
        EXPECT_FLOAT_EQ(pad.sent[i + 1].left, expected[i].left) << "frame " << i;
        EXPECT_FLOAT_EQ(pad.sent[i + 1].right, expected[i].right) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(racer.player->right_demand, 0.0f);
}

TEST(ClientPlayerRumble, AWheelShakesThreeTimesAsHardWithinTheCaps)
{
    tRacer racer;
    tRumblePad wheel;
    wheel.type = FiInputController::kTypeWheel;
    racer.Blade().brakes = 0.3f;  // a demand of 0.2 on the left
    racer.player->UpdateRumble(&wheel, 1.0f / 60.0f);
    racer.Blade().brakes = 0.6f;
    racer.player->UpdateRumble(&wheel, 1.0f / 60.0f);
    ASSERT_EQ(wheel.sent.size(), 2u);
    EXPECT_FLOAT_EQ(racer.player->left_demand, 0.6f);
    EXPECT_FLOAT_EQ(wheel.sent[1].left, 0.6f);
}

TEST(ClientPlayerRumble, NothingIsSentWhenVibrationIsOffOrTheBladeDoesNotRace)
{
    tVibrationSettings settings;
    SetProgressDatabase(&settings);
    tRacer racer;
    tRumblePad pad;
    pad.port = 1;
    racer.Blade().brakes = 0.5f;
    racer.player->UpdateRumble(&pad, 1.0f / 60.0f);
    EXPECT_TRUE(pad.sent.empty());
    EXPECT_EQ(racer.player->brakes_motion, 0);  // nothing was looked at
    SetProgressDatabase(nullptr);

    pad.port = 0;
    racer.player->state = qiPlayer::kStateRaceOver;
    racer.player->UpdateRumble(&pad, 1.0f / 60.0f);
    EXPECT_TRUE(pad.sent.empty());
}

TEST(ClientPlayerRumble, AGearChangePlaysItsPatternOnce)
{
    tRacer racer;
    tRumblePad pad;
    racer.Blade().high_gear = true;
    racer.player->UpdateRumble(&pad, 0.1f);
    EXPECT_EQ(racer.player->rumble_profile, &qsRumbleProfile::HighGearEngaged());
    // Staying in high gear keeps the pattern until its 0.15 s are over.
    racer.player->UpdateRumble(&pad, 0.1f);
    racer.player->UpdateRumble(&pad, 0.1f);
    EXPECT_EQ(racer.player->rumble_profile, nullptr);
    // A destroyed blade wins over every other choice.
    racer.Blade().high_gear = false;
    racer.Blade().flags.Set(qsBladeState::kFlagDestroyed);
    racer.player->UpdateRumble(&pad, 0.1f);
    EXPECT_EQ(racer.player->rumble_profile, &qsRumbleProfile::Destroyed());
}

namespace {

class tListener final : public FiListener {
public:
    FiObject* Clone() const override { return nullptr; }
    void Set(const FcVector& p, const FcVector&, const FcMatrix3x3&) override
    {
        position = p;
        ++sets;
    }
    FcVector position;
    u32 sets = 0;
};

}  // namespace

TEST(ClientPlayer, TheListenerStaysWithinTheSoundDevicesReach)
{
    tRacer racer;
    tListener listener;
    racer.player->listener = &listener;
    racer.player->PlaceListener({60000.0f, -70000.0f, 10.0f}, FcMatrix3x3{}, {});
    EXPECT_EQ(listener.sets, 1u);
    EXPECT_EQ(listener.position.x, 50000.0f);
    EXPECT_EQ(listener.position.y, -50000.0f);
    EXPECT_EQ(listener.position.z, 10.0f);
    // Without a blade there is no camera to follow.
    racer.player->proxy = nullptr;
    racer.player->PlaceListener({1.0f, 2.0f, 3.0f}, FcMatrix3x3{}, {});
    EXPECT_EQ(listener.sets, 1u);
    racer.player->proxy = racer.proxy;
    racer.player->listener = nullptr;
}

// Once a frame the session lets every player's blade glance: the local
// player's holding its left look button turns a quarter turn to the left at
// ten times the remaining distance a second; the computer's beside it looks
// ahead.
TEST(ClientPlayer, EveryBladeGlancesEachRacingFrame)
{
    qcClient* client = qcClient::Create();
    ASSERT_NE(client, nullptr);
    tRacer local;
    tRacer computer;
    client->players[0] = local.player;
    client->players[3] = computer.player;
    client->local_players[0].player = local.player;
    client->state = qcClient::kStateRacing;
    client->FillProxySessionView();
    client->local_players[0].yoke.glance_left.pressed = 1;
    const float expected[] = {-0.25f, -0.375f, -0.4375f, -0.46875f};
    for (float after : expected) {
        client->UpdateGlances(0.05f);
        EXPECT_NEAR(local.proxy->glance, after, 1e-5f);
        EXPECT_EQ(computer.proxy->glance, 0.0f);
    }
    EXPECT_EQ(local.proxy->glance_target, -0.5f);
    // Let go: back toward ahead.
    client->local_players[0].yoke.glance_left.pressed = 0;
    client->UpdateGlances(0.05f);
    EXPECT_NEAR(local.proxy->glance, -0.234375f, 1e-5f);
    client->players[0] = nullptr;
    client->players[3] = nullptr;
    client->local_players[0].player = nullptr;
    client->FillProxySessionView();
    client->Destroy();
}
