/*
 * Exercises a qcClientTrack through direct calls and field writes: its defaults, its proxy list,
 * its refusal to be cloned, its sound lists and its sun. Each test creates a track of its own and
 * ends by destroying it. That Destroy also takes down the proxies still listed, so a proxy that
 * was removed or never added needs a Destroy of its own.
 */
#include "tests/track/TrackTestSupport.h"

#include "blades/qcBladeProxy.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "track/qcClientTrack.h"
#include "track/qcTrackTweaks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace {

// Copies the list in its stored order, so one comparison checks both members and places. The copy
// holds bare pointers and owns nothing.
std::vector<qiProxy*> ListOf(const qcClientTrack& track)
{
    return std::vector<qiProxy*>(track.proxies.items, track.proxies.items + track.proxies.count);
}

} // namespace

TEST(ClientTrack, ConstructionDefaults)
{
    qcClientTrack* track = qcClientTrack::Create();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->proxies.capacity, 9u);
    EXPECT_EQ(track->playback_time, -1.0f);
    EXPECT_EQ(track->ambient_sound_id, -1);
    EXPECT_EQ(track->sun_colour, (FcColour{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(track->shadows[0].hit_fraction, FLT_MAX);
    EXPECT_EQ(track->shadows[7].ground_colour, (FcColour{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(track->last_viewport.width, 640.0f);
    EXPECT_NE(track->crowd_manager, nullptr);
    EXPECT_EQ(track->driver_table.GetBucketCount(), 17u);
    track->Destroy();
}

TEST(ClientTrack, AddingToAFullListGrowsIt)
{
    qcClientTrack* track = qcClientTrack::Create();
    std::vector<qcBladeProxy*> blades;
    for (u32 i = 0; i < 10; ++i) {
        blades.push_back(qcBladeProxy::Create());
        track->AddProxy(blades.back());
        if (i == 8) {
            EXPECT_EQ(track->proxies.capacity, 9u);
        }
    }
    // The tenth add finds nine of nine places taken and takes the capacity from 9 to 14, which
    // leaves four places spare.
    EXPECT_EQ(track->proxies.capacity, 14u);
    EXPECT_EQ(track->proxies.count, 10u);
    EXPECT_EQ(blades[4]->p_track, track);
    track->Destroy();  // destroys the ten proxies with it
}

TEST(ClientTrack, RemovingMovesTheLastIntoTheGap)
{
    qcClientTrack* track = qcClientTrack::Create();
    // The scene has to be there before the adds, as AddProxy hangs a proxy's avatar under it.
    track->p_scene = FcSceneNode::Create();
    qcBladeProxy* first = qcBladeProxy::Create();
    qcBladeProxy* second = qcBladeProxy::Create();
    qcBladeProxy* third = qcBladeProxy::Create();
    first->p_avatar = FcVelocityNode::Create();
    for (qcBladeProxy* p : {first, second, third}) {
        track->AddProxy(p);
    }
    EXPECT_EQ(track->p_scene->p_first_child, first->p_avatar);

    track->RemoveProxy(first);
    // The list was first, second, third. The last entry fills place 0 and the rest stay, so
    // removal does not keep the order.
    EXPECT_EQ(ListOf(*track), (std::vector<qiProxy*>{third, second}));
    EXPECT_EQ(first->p_track, nullptr);
    EXPECT_EQ(first->p_avatar->p_parent, nullptr);

    // Not listed: the list stays, the proxy is still detached.
    second->p_track = track;
    track->RemoveProxy(first);
    EXPECT_EQ(ListOf(*track), (std::vector<qiProxy*>{third, second}));
    // No longer listed, so the track's Destroy would not reach it.
    first->Destroy();
    track->Destroy();
}

TEST(ClientTrack, DestroyingTheTrackDestroysEveryListedProxyOnce)
{
    qcClientTrack* track = qcClientTrack::Create();
    track->p_scene = FcSceneNode::Create();
    // The counter covers every live blade proxy, so the test compares with a starting value and
    // not with zero.
    const u32 before = qcBladeProxy::GetLiveCount();
    for (u32 i = 0; i < 5; ++i) {
        qcBladeProxy* blade = qcBladeProxy::Create();
        blade->p_avatar = FcVelocityNode::Create();
        track->AddProxy(blade);
    }
    EXPECT_EQ(qcBladeProxy::GetLiveCount(), before + 5);
    track->Destroy();
    EXPECT_EQ(qcBladeProxy::GetLiveCount(), before);
}

TEST(ClientTrack, TheTrackAndItsProxiesCannotBeCloned)
{
    qcClientTrack* track = qcClientTrack::Create();
    qcBladeProxy* blade = qcBladeProxy::Create();
    EXPECT_EQ(track->Clone(), nullptr);
    EXPECT_EQ(blade->Clone(), nullptr);
    // Never added to the track, so it is destroyed by hand.
    blade->Destroy();
    track->Destroy();
}

TEST(ClientTrack, WithoutASoundDeviceBothSoundListsStayEmpty)
{
    qcClientTrack* track = qcClientTrack::Create();
    // Capacity comes before the count, so that a count of 2 lies within the storage.
    track->static_sounds_import.SetCapacity(2);
    track->static_sounds_import.count = 2;
    track->ambient_sounds_import.SetCapacity(2);
    track->ambient_sounds_import.count = 2;
    static int pumps = 0;
    // The initialiser of a static runs once per process, so a repeated run of the test needs this
    // reset.
    pumps = 0;
    track->CreateStaticSounds([] {
        ++pumps;
        return true;
    });
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(track->static_sounds.count, 0u);
    EXPECT_EQ(track->ambient_sounds.count, 0u);
    EXPECT_EQ(track->static_sounds_import.count, 0u);
    EXPECT_EQ(track->ambient_sounds_import.count, 0u);
    // The call also raises the proxy capacity from 9 to 21.
    EXPECT_EQ(track->proxies.capacity, 21u);
    track->Destroy();
}

TEST(ClientTrack, CapacityNeverShrinksBelowTheCount)
{
    qcClientTrack* track = qcClientTrack::Create();
    // 25 is more than the 21 places CreateStaticSounds asks for, so obeying that number would cut
    // off listed proxies.
    for (u32 i = 0; i < 25; ++i) {
        track->AddProxy(qcBladeProxy::Create());
    }
    track->CreateStaticSounds(nullptr);
    EXPECT_EQ(track->proxies.count, 25u);
    EXPECT_GE(track->proxies.capacity, 25u);
    track->Destroy();
}

// The angles are in degrees and the expected vector is (-sin yaw cos pitch, sin pitch, -cos yaw
// cos pitch). For yaw 30 and pitch 60 that is (-0.5 x 0.5, 0.866, -0.866 x 0.5) = (-0.25, 0.866,
// -0.433).
TEST(ClientTrack, SunDirection)
{
    struct Case {
        float yaw;
        float pitch;
        FcVector expect;
    } cases[] = {
        {0.0f, 0.0f, {0.0f, 0.0f, -1.0f}},
        {90.0f, 0.0f, {-1.0f, 0.0f, 0.0f}},
        {30.0f, 60.0f, {-0.25f, 0.866f, -0.433f}},
        {0.0f, 90.0f, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        qcClientTrack* track = qcClientTrack::Create();
        track->p_tweaks = qcTrackTweaks::Create();
        track->p_tweaks->sun_yaw = c.yaw;
        track->p_tweaks->sun_pitch = c.pitch;
        track->ApplySun();
        EXPECT_NEAR(track->sun_direction.x, c.expect.x, 1e-3f);
        EXPECT_NEAR(track->sun_direction.y, c.expect.y, 1e-3f);
        EXPECT_NEAR(track->sun_direction.z, c.expect.z, 1e-3f);
        // Only the angles were set, yet the colour also changes from the white of a new track.
        EXPECT_EQ(track->sun_colour, (FcColour{0.85f, 0.73f, 0.6f}));
        track->Destroy();
    }
}
