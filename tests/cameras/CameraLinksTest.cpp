// What the cameras read of the blade proxies and of the record the session
// pushes into the track: finished blades, the reference up, the explosion
// timers of replays, and the game's director reading the recording and the
// clocks from the track it is attached to.
#include "blades/qcBladeProxy.h"
#include "cameras/CameraLinks.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/qsCameraRace.h"
#include "tests/cameras/DirectorTestSupport.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CameraLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        track = qcClientTrack::Create();
        ASSERT_NE(track, nullptr);
        for (u32 i = 0; i < 3; ++i) {
            blades[i] = qcBladeProxy::Create();
            ASSERT_NE(blades[i], nullptr);
            blades[i]->player_index = static_cast<u8>(i);
            track->AddProxy(blades[i]);
        }
        track->camera_race.has_client = true;
        track->camera_race.player_count = 3;
    }
    void TearDown() override
    {
        // The track destroys the proxies still listed.
        track->Destroy();
    }

    qcClientTrack* track = nullptr;
    qcBladeProxy* blades[3] = {};
};

} // namespace

TEST_F(CameraLinks, FinishedBladesAreThoseTheSessionMarked)
{
    track->camera_race.finished[1] = true;
    EXPECT_FALSE(HasBladeFinished(blades[0]));
    EXPECT_TRUE(HasBladeFinished(blades[1]));
    EXPECT_FALSE(HasBladeFinished(nullptr));
    // A blade on no track, or with an index beyond the session's slots.
    blades[2]->player_index = 9;
    EXPECT_FALSE(HasBladeFinished(blades[2]));
    const qsCameraRoster roster = qsCameraRoster::FromTrack(track);
    EXPECT_FALSE(roster.players[0].finished);
    EXPECT_TRUE(roster.players[1].finished);
}

TEST_F(CameraLinks, TheShotFilterPassesFinishedBladesOver)
{
    // Only blade 1 is still racing: every random pick lands on it.
    track->camera_race.finished[0] = true;
    track->camera_race.finished[2] = true;
    const qsCameraRoster roster = qsCameraRoster::FromTrack(track);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(PickRandomBlade(roster, nullptr, false, 0), blades[1]);
    }
    // With everyone finished there is no blade to pick, but any blade is
    // one of them.
    track->camera_race.finished[1] = true;
    EXPECT_EQ(PickRandomBlade(qsCameraRoster::FromTrack(track), nullptr, false, 0), nullptr);
    const qiProxy* any = PickAnyBlade(qsCameraRoster::FromTrack(track));
    EXPECT_TRUE(any == blades[0] || any == blades[1] || any == blades[2]);
    EXPECT_EQ(PickAnyBlade(qsCameraRoster{}), nullptr);
}

TEST_F(CameraLinks, ReferenceUpIsTheGroundUnderTheBlade)
{
    const struct Case {
        FcVector normal;
        FcVector up;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},   // no probe hit yet: the world's up
        {{0.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},   // flat floor
        {{2.0f, 2.0f, 0.0f}, {0.70710677f, 0.70710677f, 0.0f}},  // banked 45 degrees
    };
    for (const Case& c : cases) {
        blades[0]->contact_normal = c.normal;
        const FcVector up = GetBladeReferenceUp(blades[0]);
        EXPECT_NEAR(up.x, c.up.x, 1e-6f);
        EXPECT_NEAR(up.y, c.up.y, 1e-6f);
        EXPECT_NEAR(up.z, c.up.z, 1e-6f);
    }
    const FcVector none = GetBladeReferenceUp(nullptr);
    EXPECT_EQ(none.y, 1.0f);
}

TEST_F(CameraLinks, DestroyedBladeTimerIsThePreExplosionTimerAndResetClearsTheEventTimers)
{
    qcBladeProxy* blade = blades[0];
    EXPECT_EQ(GetDestroyedBladeTimer(blade), -1.0f);
    SetDestroyedBladeTimer(blade, 1.5f);
    EXPECT_EQ(blade->pre_explosion_timer, 1.5f);
    EXPECT_EQ(GetDestroyedBladeTimer(blade), 1.5f);
    blade->explosion_timer = 0.5f;
    blade->fade_pulse = 2.0f;
    ResetBladeEventTimers(blade);
    EXPECT_EQ(blade->pre_explosion_timer, -1.0f);
    EXPECT_EQ(blade->explosion_timer, -1.0f);
    EXPECT_EQ(blade->fade_pulse, 0.0f);
    // Nothing to arm or clear without a blade.
    SetDestroyedBladeTimer(nullptr, 1.0f);
    ResetBladeEventTimers(nullptr);
    EXPECT_EQ(GetDestroyedBladeTimer(nullptr), -1.0f);
}

TEST_F(CameraLinks, DirectorReadsTheRecordingAndClocksFromItsTrack)
{
    qcCameraDirector director;
    EXPECT_EQ(director.GetReplaySource(), nullptr);
    EXPECT_EQ(director.GetPlaybackTime(), 0.0f);
    EXPECT_EQ(director.GetTrackTime(), 0.0f);

    RecordedFrames recording;
    track->camera_race.replay_source = &recording;
    track->playback_time = 12.5f;
    track->track_time = 40.0f;
    director.client_track = track;
    EXPECT_EQ(director.GetReplaySource(), &recording);
    EXPECT_EQ(director.GetPlaybackTime(), 12.5f);
    EXPECT_EQ(director.GetTrackTime(), 40.0f);
    director.client_track = nullptr;
}

TEST_F(CameraLinks, ADestroyedBladeAheadArmsItsExplosionOnce)
{
    // Blade 1 (a human's) is destroyed at 20 s of the recording; the event
    // starts its shots 3 s early, at 17 s. Seen from 15 s, the timer runs
    // for 5 s, to the destruction itself; a second look leaves it be.
    qcCameraDirector director;
    director.client_track = track;
    RecordedFrames recording;
    track->camera_race.replay_source = &recording;
    track->camera_race.player_count = 3;
    track->playback_time = 15.0f;
    director.events.Add(qsReplayEvent{17.0f, qsReplayEvent::kDestroyed, 1, 1});
    director.next_event = 0;
    director.rescan_timer = 6.0f;
    EXPECT_FALSE(director.UpdateEventSchedule());
    EXPECT_FLOAT_EQ(blades[1]->pre_explosion_timer, 5.0f);
    EXPECT_EQ(blades[0]->pre_explosion_timer, -1.0f);
    EXPECT_EQ(director.pending_kind, s32(qsReplayEvent::kDestroyed));
    track->playback_time = 16.0f;
    director.UpdateEventSchedule();
    EXPECT_FLOAT_EQ(blades[1]->pre_explosion_timer, 5.0f);
    // A change of speed clears what was armed.
    director.ResetEventTimers();
    EXPECT_EQ(blades[1]->pre_explosion_timer, -1.0f);
    director.client_track = nullptr;
}
