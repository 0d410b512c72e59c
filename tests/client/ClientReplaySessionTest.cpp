// The session playing the last race back: how the playback starts, the
// frames it reads, the panel's speed controls with the sound they mute, and
// the blade the camera follows.
#include "tests/client/QuietServerConnection.h"
#include "tests/support/RecordingSoundDevice.h"

#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "client/replay/qcRaceReplay.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/time/FcFrameClock.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A client whose race of three blades finished with `frames` recorded
// frames 0.4 s apart from `start`.
struct tFinishedRace {
    qcClient* client = qcClient::Create();
    tQuietServerConnection server;
    FcFrameClock saved = FcFrameClock::Global();

    tFinishedRace(u32 frames, float start)
    {
        client->server = &server;
        client->Start(nullptr);
        client->ConnectToServer(0);
        for (u32 i = 0; i < 3; ++i) {
            qsPlayerInfo info;
            info.name = "Racer";
            info.character = i;
            client->PlayerAdded(9, 0, static_cast<u8>(i), 0, info, qiPlayer::kControlAI, qiPlayer::kStateRacing);
        }
        client->recording = qcRaceReplay::Create();
        qsReplayPlayerPlace places[8];
        for (u32 p = 0; p < 3; ++p) {
            places[p] = {true, 0, p + 1};
        }
        for (u32 i = 0; i < frames; ++i) {
            client->recording->data.Add(Frame(start + 0.4f * static_cast<float>(i)), places);
        }
        client->state = qiClientConnection::kStateFinished;
    }
    ~tFinishedRace()
    {
        for (qcClientPlayer* player : client->players) {
            if (player != nullptr && player->proxy != nullptr) {
                qcBladeProxy* proxy = player->proxy;
                player->proxy = nullptr;
                proxy->Destroy();
            }
        }
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        FcFrameClock::Global() = saved;
        ProxySessionView() = sProxySessionView();
    }
    static qsServerKeyframe Frame(float time)
    {
        qsServerKeyframe frame;
        frame.blade_count = 3;
        frame.server_time = time;
        for (u8 b = 0; b < 3; ++b) {
            frame.blades[b].position = FcVector(5.0f * b, 0.0f, 20.0f * time);
        }
        return frame;
    }
    qcClient* operator->() const { return client; }
};

TEST(ClientReplaySession, TheLastRaceReplayStartsByWhereItsRecordingStarts)
{
    struct sCase {
        const char* name;
        u32 frames;
        float start;
        u32 state;    // after PlayLastRace
        u32 pending;  // when in the intro
        bool replay;
        u32 leaves;
    };
    const sCase cases[] = {
        // From the race's start: the intro first, then the replay.
        {"from the start", 20, 0.5f, qiClientConnection::kStateIntro, qiClientConnection::kStateReplay, true, 0},
        // A first frame at 5 s exactly still has its intro; later skips it.
        {"at five seconds", 20, 5.0f, qiClientConnection::kStateIntro, qiClientConnection::kStateReplay, true, 0},
        {"five seconds in", 20, 5.01f, qiClientConnection::kStateReplay, qiClientConnection::kStateReplay, true, 0},
        // Nothing recorded: no replay, the race is left.
        {"nothing recorded", 0, 0.5f, qiClientConnection::kStateFinished, 0, false, 1},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        tFinishedRace race(c.frames, c.start);
        race->PlayLastRace();
        EXPECT_EQ(race->state, c.state);
        EXPECT_EQ(race->replay, c.replay);
        EXPECT_EQ(race.server.left, c.leaves);
        if (c.state == qiClientConnection::kStateIntro) {
            EXPECT_EQ(race->pending_state, c.pending);
        }
        if (c.replay) {
            EXPECT_EQ(race->replay_name, FcUnicodeString(u"lastgame"));
            EXPECT_EQ(race->followed_player, 0u);
            EXPECT_TRUE(race->recording->IsForward());
            EXPECT_EQ(race->recording->playback_speed, 1.0f);
            // The proxies read the recording's range and the session's
            // reader while it plays.
            const sProxySessionView& view = ProxySessionView();
            EXPECT_NE(view.read_recorded_frame, nullptr);
            EXPECT_EQ(view.playback_earliest, race->recording->data.GetEarliestTime());
            EXPECT_EQ(view.playback_latest, race->recording->data.GetLatestTime());
        }
    }
}

TEST(ClientReplaySession, ReadingFramesDeliversTheRecordingInOrderThenStops)
{
    tFinishedRace race(6, 0.5f);
    race->PlayLastRace();
    // The start read four frames ahead (the lead-in and three), the 1 s
    // extension is last.
    std::vector<float> times = {race->last_keyframe.server_time};
    while (race->ReadRecordedFrame()) {
        times.push_back(race->last_keyframe.server_time);
        ASSERT_LT(times.size(), 20u);
    }
    const std::vector<float> expected = {1.3f, 1.7f, 2.1f, 2.5f, 3.5f};
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(times[i], expected[i], 1e-4f) << i;
    }
    // The last keyframe reached the session with the positions recorded
    // (the final frame's, repeated a second later).
    const qsServerKeyframe last = tFinishedRace::Frame(2.5f);
    for (u32 b = 0; b < 3; ++b) {
        EXPECT_NEAR(race->last_keyframe.blades[b].position.x, last.blades[b].position.x, 0.05f) << b;
        EXPECT_NEAR(race->last_keyframe.blades[b].position.z, last.blades[b].position.z, 0.05f) << b;
    }
    EXPECT_FALSE(race->ReadRecordedFrame());
}

TEST(ClientReplaySession, ThePanelsSpeedControlsTurnTheRecordingAndMuteAwayFromNormalSpeed)
{
    tRecordingSoundDevice sound;
    ASSERT_NE(sound.Get(), nullptr);
    SetSoundDevice(sound.Get());
    sound.Get()->SetVolume(0, 0.7f);
    sound.Get()->SetVolume(1, 0.6f);
    {
        tFinishedRace race(30, 0.5f);
        race->PlayLastRace();
        race->state = qiClientConnection::kStateReplay;
        struct sStep {
            const char* name;
            s32 control;  // -1: nothing activated (play)
            bool forward;
            float speed;
            float volume0;
            float volume1;
        };
        const sStep steps[] = {
            {"play", -1, true, 1.0f, 0.7f, 0.6f},
            {"fast forward", 3, true, 4.0f, 0.0f, 0.0f},
            {"fast forward again", 3, true, 4.0f, 0.0f, 0.0f},
            // 4 to -4 turns round once.
            {"rewind", 1, false, 4.0f, 0.0f, 0.0f},
            // Rewind to play turns round again; the volumes come back.
            {"play after rewind", -1, true, 1.0f, 0.7f, 0.6f},
            {"rewind from play", 1, false, 4.0f, 0.0f, 0.0f},
            // The frame step asks for the pause and always steps forward;
            // the pause takes the speed to 0 from the next update.
            {"frame step", 4, true, 1.0f, 0.7f, 0.6f},
            {"paused", -1, true, 0.0f, 0.0f, 0.0f},
        };
        for (const sStep& step : steps) {
            SCOPED_TRACE(step.name);
            race->replay_panel.minimised = 0;
            race->replay_panel.activated = step.control >= 0 ? 1 : 0;
            race->replay_panel.selected = step.control >= 0 ? step.control : qsReplayOverlay::kPlayPause;
            race->UpdateReplayPlayback();
            EXPECT_EQ(race->recording->IsForward(), step.forward);
            EXPECT_EQ(race->recording->data.IsForward(), step.forward);
            EXPECT_EQ(race->recording->playback_speed, step.speed);
            EXPECT_FLOAT_EQ(sound.Get()->GetVolume(0), step.volume0);
            EXPECT_FLOAT_EQ(sound.Get()->GetVolume(1), step.volume1);
        }
        EXPECT_TRUE(race->frame_step);
        EXPECT_EQ(race->replay_panel.paused, 1);
        race->replay_panel.paused = 0;
        race->replay_panel.activated = 0;
        race->UpdateReplayPlayback();
        EXPECT_EQ(race->recording->playback_speed, 1.0f);
        // A minimised panel ignores its controls.
        race->replay_panel.paused = 0;
        race->frame_step = false;
        race->replay_panel.minimised = 1;
        race->replay_panel.activated = 1;
        race->replay_panel.selected = qsReplayOverlay::kFastForward;
        race->UpdateReplayPlayback();
        EXPECT_EQ(race->recording->playback_speed, 1.0f);
    }
    SetSoundDevice(nullptr);
}

TEST(ClientReplaySession, TheCameraFollowsTheNextBladeStillInTheRace)
{
    struct sCase {
        const char* name;
        u32 followed;
        bool eliminated[3];
        u32 next;
    };
    const sCase cases[] = {
        {"next in line", 0, {false, false, false}, 1},
        {"wraps to the first", 2, {false, false, false}, 0},
        {"skips an eliminated one", 0, {false, true, false}, 2},
        {"all others out stays", 1, {true, false, true}, 1},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        tFinishedRace race(10, 0.5f);
        for (u32 i = 0; i < 3; ++i) {
            auto* proxy = static_cast<qcBladeProxy*>(qcBladeProxy::Create());
            ASSERT_NE(proxy, nullptr);
            proxy->eliminated = c.eliminated[i];
            race->players[i]->proxy = proxy;
        }
        race->followed_player = c.followed;
        race->FollowNextPlayer();
        EXPECT_EQ(race->followed_player, c.next);
    }
    // During playback an eliminated followed blade hands the camera on.
    tFinishedRace race(10, 0.5f);
    for (u32 i = 0; i < 3; ++i) {
        auto* proxy = static_cast<qcBladeProxy*>(qcBladeProxy::Create());
        ASSERT_NE(proxy, nullptr);
        race->players[i]->proxy = proxy;
    }
    race->PlayLastRace();
    race->state = qiClientConnection::kStateReplay;
    race->players[0]->proxy->eliminated = true;
    race->UpdateReplayPlayback();
    EXPECT_EQ(race->followed_player, 1u);
}

}  // namespace
