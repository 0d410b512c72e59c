/*
 * Drives a client track through whole frames and through single steps of a frame: blade order,
 * ground probes, animation triggers, elimination, crowd sound and the playback clock. Most tests
 * put blades over a flat piece of track, run an update and read the outcome from the blade, the
 * track's shadow records or its named driver values. Player and recording state is shared through
 * ProxySessionView(), and the tests that write to it open with a SessionReset. Playback tests call
 * the clock directly with hand-set accumulators, so their numbers do not depend on a frame's other
 * work.
 */
#include "tests/track/TrackTestSupport.h"

#include "scene/nodes/FcSceneNode.h"
#include "services/sound/FiFixedSound.h"
#include "services/sound/FiSoundDevice.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/RecordingSoundDevice.h"
#include "track/crowds/qcCrowdManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// One frame for the tests. A dt of 0 is valid: it stops the clocks but still runs the probes.
void Frame(qcClientTrack& track, float dt)
{
    track.Update(dt);
}

} // namespace

// Placed blades sort by falling lap distance, with eliminated ones ahead and those without a
// section behind. In the last case blade 0 has the largest distance, 50, but no section, so 30
// leads, 20 follows and blade 0 closes the order: 2, 1, 0.
TEST(ClientTrackUpdate, BladesAreOrderedByLapDistanceAndLinkedInARing)
{
    struct Case {
        const char* name;
        std::vector<float> distances;
        std::vector<bool> eliminated;
        std::vector<bool> placed;  // has an AI section
        std::vector<int> order;    // indices, first place first
    } cases[] = {
        {"one blade", {5.0f}, {false}, {true}, {0}},
        {"two blades", {10.0f, 20.0f}, {false, false}, {true, true}, {1, 0}},
        // An eliminated blade sorts ahead and is still linked.
        {"eliminated", {10.0f, 20.0f, 30.0f}, {false, true, false}, {true, true, true}, {1, 2, 0}},
        // Without a section a blade sorts last.
        {"unplaced", {50.0f, 20.0f, 30.0f}, {false, false, false}, {false, true, true}, {2, 1, 0}},
    };
    FlatTrack flat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qcClientTrack* track = qcClientTrack::Create();
        std::vector<qcBladeProxy*> blades;
        for (size_t i = 0; i < c.distances.size(); ++i) {
            qcBladeProxy* blade = BladeAt({0.0f, 5.0f, 0.0f});
            blade->cursor.lap_distance = c.distances[i];
            blade->cursor.p_segment = c.placed[i] ? flat.section : nullptr;
            blade->eliminated = c.eliminated[i];
            blades.push_back(blade);
        }
        // The sort reorders the array it is given, so it works on a copy. The indices in the
        // expected order refer to creation order, which blades keeps.
        std::vector<qcBladeProxy*> sorted = blades;
        track->SortBladeProxies(sorted.data(), static_cast<u32>(sorted.size()));
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(sorted[i], blades[c.order[i]]) << "place " << i;
            // The last place links back to the first, and a lone blade links to itself, since (0 +
            // 1) % 1 is 0.
            EXPECT_EQ(sorted[i]->next_in_order, sorted[(i + 1) % sorted.size()]) << "link of place " << i;
        }
        // These blades were never added to the track, so its Destroy would leave them alive.
        for (qcBladeProxy* blade : blades) {
            blade->Destroy();
        }
        track->Destroy();
    }
}

// The probe reaches 100 units down and reports the hit as a fraction of that length: 5 above the
// ground gives 0.05 and 99 gives 0.99, while 150 lies out of reach and counts as a miss.
TEST(ClientTrackUpdate, GroundProbeUnderABlade)
{
    struct Case {
        const char* name;
        u32 triangles;
        float height;
        bool hit;
    } cases[] = {
        {"5 above", 2, 5.0f, true},
        // Every triangle is scanned, also past the first 24.
        {"5 above, 40 triangles", 40, 5.0f, true},
        {"just in reach", 2, 99.0f, true},
        {"out of reach", 2, 150.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatTrack flat(c.triangles);
        qcClientTrack* track = qcClientTrack::Create();
        qcBladeProxy* blade = BladeAt({3.0f, c.height, 4.0f}, flat.segment);
        // No case expects 77 from a hit, so finding it afterwards proves that a miss wrote no
        // height.
        blade->height = 77.0f;  // what it had before
        track->AddProxy(blade);
        // The probe looks for ground through this segment, so it is set once more after the add
        // and right before the frame.
        blade->segment = flat.segment;
        Frame(*track, 0.02f);
        if (c.hit) {
            EXPECT_NEAR(blade->height, c.height, 1e-4f);
            // The track's only blade is probed into record 0.
            EXPECT_NEAR(track->shadows[0].hit_fraction, c.height / 100.0f, 1e-6f);
            EXPECT_NEAR(blade->contact_point.y, 0.0f, 1e-4f);
            EXPECT_EQ(blade->contact_point.x, 3.0f);
            EXPECT_EQ(blade->contact_normal, (FcVector{0.0f, 1.0f, 0.0f}));
            EXPECT_EQ(blade->surface_type, 1);
            // Red at 1 and green at 0 differ from the even grey of an unused shadow record, so the
            // colour has to come from the ground that was hit.
            EXPECT_NEAR(blade->ground_colour.r, 1.0f, 1e-6f);
            EXPECT_NEAR(blade->ground_colour.g, 0.0f, 1e-6f);
        } else {
            EXPECT_EQ(blade->height, 77.0f);
            EXPECT_EQ(blade->surface_type, 0);
        }
        track->Destroy();
    }
}

TEST(ClientTrackUpdate, AMissKeepsTheBladesOwnGroundValues)
{
    // Two blades swap places in the probe order; the one that then misses
    // keeps what it had, not the other's record.
    FlatTrack flat;
    qcClientTrack* track = qcClientTrack::Create();
    qcBladeProxy* high = BladeAt({0.0f, 10.0f, 0.0f}, flat.segment);
    qcBladeProxy* low = BladeAt({1.0f, 2.0f, 1.0f}, nullptr);
    track->AddProxy(high);
    track->AddProxy(low);
    high->segment = flat.segment;
    // Without a segment there is no ground to find, so the 33 set below has to survive the frame.
    low->segment = nullptr;
    low->height = 33.0f;
    Frame(*track, 0.02f);
    EXPECT_NEAR(high->height, 10.0f, 1e-4f);
    EXPECT_EQ(low->height, 33.0f);

    // Now the high one has no segment and leads the probe order no more.
    high->segment = nullptr;
    low->segment = flat.segment;
    // At 500 units the blade would also be out of the probe's reach. Its height has to stay at the
    // 10 of the first frame, neither 500 nor the 2 that low receives.
    high->display_state.position.y = 500.0f;
    Frame(*track, 0.02f);
    EXPECT_NEAR(low->height, 2.0f, 1e-4f);
    EXPECT_NEAR(high->height, 10.0f, 1e-4f);
    track->Destroy();
}

TEST(ClientTrackUpdate, HumanBladesTriggerTheirSectionsAnimations)
{
    SessionReset session;
    struct Case {
        const char* name;
        bool human;
        u8 player;
        float expect[5];
    } cases[] = {
        {"human", true, 3, {1.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
        {"AI", false, 3, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        // A player index beyond the eight slots is no slot's: no trigger.
        {"no slot", true, 200, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0x28 has bits 3 and 5 set. Counted from bit 3 these are triggers 0 and 2, the two that
        // the human case expects at 1.
        FlatTrack flat(2, 0x28);
        qcClientTrack* track = qcClientTrack::Create();
        qcBladeProxy* blade = BladeAt({0.0f, 5.0f, 0.0f}, flat.segment);
        blade->player_index = c.player;
        // Slot 3 is marked human in the last case too, where the blade's index is 200. The trigger
        // has to stay off there because the index names no slot, not because the flag is clear.
        ProxySessionView().human_player[3] = c.human;
        track->AddProxy(blade);
        blade->segment = flat.segment;
        Frame(*track, 0.02f);
        const char* names[5] = {"trigger0", "trigger1", "trigger2", "trigger3", "trigger4"};
        for (u32 k = 0; k < 5; ++k) {
            EXPECT_EQ(track->GetDriverValue(names[k]), c.expect[k]) << names[k];
        }
        track->Destroy();
    }
}

TEST(ClientTrackUpdate, ATimeStepOfZeroFreezesTheTrack)
{
    FlatTrack flat;
    qcClientTrack* track = qcClientTrack::Create();
    track->p_scene = FcSceneNode::Create();
    qcBladeProxy* blade = BladeAt({0.0f, 5.0f, 0.0f}, flat.segment);
    track->AddProxy(blade);
    blade->segment = flat.segment;
    // A first frame of 0.5 moves the clocks off zero, so that standing still can be told from
    // being reset.
    Frame(*track, 0.5f);
    EXPECT_EQ(track->track_time, 0.5f);
    EXPECT_EQ(track->GetDriverValue("time"), 0.5f);
    const float clock = blade->clock;

    // A new height of 8 instead of 5 shows that the probe ran again in the frozen frame and did
    // not just leave its old result.
    blade->display_state.position.y = 8.0f;
    Frame(*track, 0.0f);
    EXPECT_EQ(track->track_time, 0.5f);
    EXPECT_EQ(track->GetDriverValue("time"), 0.5f);
    EXPECT_EQ(track->playback_accumulator, 0.5f);
    // The probes and the proxies still run.
    EXPECT_NEAR(blade->height, 8.0f, 1e-4f);
    EXPECT_EQ(blade->clock, clock);
    track->Destroy();
}

TEST(ClientTrackUpdate, EliminationIsTheTracksOnlyDuringPlayback)
{
    SessionReset session;
    FlatTrack flat;
    qcClientTrack* track = qcClientTrack::Create();
    qcBladeProxy* blade = BladeAt({0.0f, 5.0f, 0.0f}, flat.segment);
    // The player index picks the entry in elimination_times.
    blade->player_index = 2;
    track->AddProxy(blade);

    // Live: the proxy's own flag stands, frame after frame.
    blade->eliminated = true;
    Frame(*track, 0.02f);
    Frame(*track, 0.02f);
    EXPECT_TRUE(blade->eliminated);

    // Playback: the recording's time decides both ways.
    ProxySessionView().playing_recording = true;
    ProxySessionView().elimination_times[2] = 30.0f;
    // The flag is still set from the live part, so at 10 s against a limit of 30 s the track has
    // to clear it. The limit itself counts as eliminated: 30 against 30 sets the flag again.
    track->playback_time = 10.0f;
    Frame(*track, 0.0f);
    EXPECT_FALSE(blade->eliminated);
    track->playback_time = 30.0f;
    Frame(*track, 0.0f);
    EXPECT_TRUE(blade->eliminated);
    track->Destroy();
}

TEST(ClientTrackUpdate, CrowdSoundStartsWithinReach)
{
    SessionReset session;
    ScopedContentVolume content(GeneratedContentFolder());
    tRecordingSoundDevice sound;
    ASSERT_NE(sound.Get(), nullptr);
    ASSERT_TRUE(sound.Get()->LoadBank("audio/effects"));
    FiSoundDevice* previous = GetSoundDevice();
    // The device has to be current before the track is created, because the check below expects
    // that Create may already have made the crowd sound.
    SetSoundDevice(sound.Get());

    qcClientTrack* track = qcClientTrack::Create();
    // The demo bank has no crowd cue; any looping cue stands in.
    if (track->crowd_sound == nullptr) {
        track->crowd_sound = sound.Get()->CreateFixedSound(sound.Get()->FindSound("audio/effects", "hum"));
        ASSERT_NE(track->crowd_sound, nullptr);
        track->crowd_sound->SetLooping(true);
    }
    track->crowd_manager->features = qcCrowdManager::kFeatureCrowdModels;
    // The level lists run parallel to crowd_records, so each gets one entry before crowd_count
    // says there is a crowd.
    track->crowd_manager->crowd_records.Add(qcCrowdManager::sCrowd{});
    track->crowd_manager->frame_levels.Add(0);
    track->crowd_manager->previous_levels.Add(0);
    track->crowd_manager->view_levels.Add(0);
    track->crowd_manager->crowd_count = 1;
    qcBladeProxy* blade = BladeAt({399.0f, 0.0f, 0.0f});
    track->AddProxy(blade);
    // The sound goes by the position of a local player's proxy, so the blade has to be entered
    // here as well as added to the track.
    ProxySessionView().local_proxies[0] = blade;

    struct Step {
        // With the crowd at the origin, x is the distance. The limit of 400 is exclusive: 399
        // plays and 400 is silent. The steps to 10 and 1000 show that the sound can start again
        // after a stop and stop again.
        float x;
        bool playing;
    } steps[] = {{399.0f, true}, {400.0f, false}, {10.0f, true}, {1000.0f, false}};
    for (const Step& s : steps) {
        blade->display_state.position.x = s.x;
        track->UpdateCrowdSound(0.02f);
        sound.Get()->Update();
        EXPECT_EQ(track->crowd_sound->IsPlaying(), s.playing) << "at " << s.x;
    }
    // The track goes first, while the device that made its sound is still current. The earlier
    // device is put back before the recording one leaves scope.
    track->Destroy();
    SetSoundDevice(previous);
}

TEST(ClientTrackUpdate, PlaybackClock)
{
    SessionReset session;
    qcClientTrack* track = qcClientTrack::Create();
    qcBladeProxy* blade = qcBladeProxy::Create();
    track->AddProxy(blade);
    // Playback time is the third newest snapshot's time plus the accumulator. With snapshots up to
    // 2.5 that is 1.5 + 0 = 1.5, which lies before the earliest time of 1.6 and is raised to it.
    for (float t : {1.0f, 1.5f, 2.0f, 2.5f}) {
        blade->snapshots.Push(qsBladeSnapshot{qsBladeState{}, t});
    }
    ProxySessionView().playing_recording = true;
    ProxySessionView().playback_earliest = 1.6f;
    ProxySessionView().playback_latest = 10.0f;

    // A new track: the clock starts at the earliest frame, no clamp told.
    EXPECT_EQ(track->playback_time, -1.0f);
    // The -1 of a new track marks a clock that has not started, so this first clamp is not
    // reported.
    EXPECT_FALSE(track->AdvancePlaybackClock(blade));
    EXPECT_EQ(track->playback_time, 1.6f);
    EXPECT_FALSE(ProxySessionView().end_of_playback);
    // Before the start again, later on: now it counts.
    track->playback_accumulator = 0.0f;
    EXPECT_TRUE(track->AdvancePlaybackClock(blade));
    EXPECT_EQ(track->playback_time, 1.6f);
    // Cleared by hand, so that the next check sees only what the next call sets.
    ProxySessionView().end_of_playback = false;

    // Past the recording's end: clamped and the end told.
    track->playback_accumulator = 20.0f;
    // 20 accumulated seconds carry the clock far beyond the latest time of 10.
    EXPECT_TRUE(track->AdvancePlaybackClock(blade));
    EXPECT_EQ(track->playback_time, 10.0f);
    EXPECT_TRUE(ProxySessionView().end_of_playback);

    // Reversing keeps the playback time where it is.
    track->playback_accumulator = 0.2f;
    track->ReversePlaybackClock();
    // The accumulator measures the way into a half-second gap between snapshots. Seen from the
    // other end, 0.2 becomes 0.5 - 0.2 = 0.3.
    EXPECT_NEAR(track->playback_accumulator, 0.3f, 1e-6f);
    track->Destroy();
}

TEST(ClientTrackUpdate, PlaybackReadsFramesAsTheClockPassesThem)
{
    SessionReset session;
    qcClientTrack* track = qcClientTrack::Create();
    qcBladeProxy* blade = qcBladeProxy::Create();
    track->AddProxy(blade);
    float next = 0.0f;
    // Leaves snapshots at 0, 0.5, 1.0 and 1.5, with next at 2.0 for the first frame the callback
    // delivers.
    for (int i = 0; i < 4; ++i) {
        blade->snapshots.Push(qsBladeSnapshot{qsBladeState{}, next});
        next += 0.5f;
    }
    struct Reader {
        qcBladeProxy* blade;
        float* next;
        int reads;
    } reader{blade, &next, 0};
    ProxySessionView().playing_recording = true;
    ProxySessionView().playback_earliest = 0.0f;
    ProxySessionView().playback_latest = 100.0f;
    // The callback is a plain function without captures, so its state travels through this
    // pointer. The reader has to outlive the clock call that uses it.
    ProxySessionView().read_context = &reader;
    ProxySessionView().read_recorded_frame = [](void* context) {
        Reader* r = static_cast<Reader*>(context);
        r->blade->snapshots.Push(qsBladeSnapshot{qsBladeState{}, *r->next});
        *r->next += 0.5f;
        ++r->reads;
        return true;
    };
    // 1.2 s of accumulated time at half-second frames: two frames read,
    // 0.2 s left between the new third and second newest.
    track->playback_accumulator = 1.2f;
    // False, as the resulting time lies between 0 and 100 and needs no clamp.
    EXPECT_FALSE(track->AdvancePlaybackClock(blade));
    EXPECT_EQ(reader.reads, 2);
    EXPECT_NEAR(track->playback_accumulator, 0.2f, 1e-5f);
    // The frames read are 2.0 and 2.5, which makes 1.5 the third newest: 1.5 + 0.2 = 1.7. The
    // accumulator went from 1.2 to 0.7 to 0.2, half a second for each frame.
    EXPECT_NEAR(track->playback_time, blade->snapshots.FromNewest(2).time + 0.2f, 1e-5f);
    track->Destroy();
}
