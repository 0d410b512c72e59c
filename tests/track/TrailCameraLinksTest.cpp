// How the camera director reaches the effects: it owns the air item and
// hangs it first among the items of the attached track's root node until
// it is reset, and camera cuts hide and show every blade's smoke and speed
// trails.
#include "cameras/qcCameraDirector.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "tests/track/TrackTestSupport.h"
#include "track/effects/qcAirItem.h"
#include "track/effects/qcSpeedTrailItem.h"
#include "track/effects/qcTrailItem.h"

#include <gtest/gtest.h>

TEST(TrailCameraLinks, TheDirectorHangsItsAirItemInTheTrackUntilReset)
{
    qcCameraDirector director;
    ASSERT_NE(director.air_item, nullptr);
    qcClientTrack* track = qcClientTrack::Create();
    track->p_scene = FcSceneNode::Create();
    // An item of the track's own, which the air item goes before.
    FiSceneNode::AddItem(track->p_scene, qcTrailItem::Create());

    director.Attach(track);
    EXPECT_EQ(track->p_scene->p_item, director.air_item);
    qsAirStreakSet streaks;
    director.air_item->set = &streaks;
    // No first-person camera: nothing to draw.
    director.UpdateAirStreaks(0, 0.02f);
    EXPECT_EQ(director.air_item->set, nullptr);

    director.air_item->set = &streaks;
    director.Reset();
    EXPECT_EQ(director.air_item->set, nullptr);
    EXPECT_EQ(director.air_item->p_node, nullptr);
    EXPECT_NE(track->p_scene->p_item, director.air_item);
    director.DetachTrack();
    track->Destroy();
}

TEST(TrailCameraLinks, CutsHideAndShowEveryBladesTrails)
{
    qcCameraDirector director;
    qcClientTrack* track = qcClientTrack::Create();
    track->p_scene = FcSceneNode::Create();
    qcBladeProxy* blade = BladeAt({0, 0, 0});
    blade->p_avatar = FcVelocityNode::Create();
    FcSceneNode* tail = FcSceneNode::Create();
    FiSceneNode::AddChild(blade->p_avatar, tail);
    qcTrailItem* smoke = qcTrailItem::Create();
    FiSceneNode::AddItem(blade->p_avatar, smoke);
    qcSpeedTrailItem* streaks = qcSpeedTrailItem::Create();
    streaks->p_emitter = FcEmitter::Create();
    streaks->p_emitter->Start("", FsEmitterSettings::Create(), FcTransform{});
    FiSceneNode::AddItem(tail, streaks);
    track->proxies.SetCapacity(1);
    track->proxies.items[track->proxies.count++] = blade;
    director.Attach(track);

    smoke->count = 5;
    director.SetTrailEffectsEnabled(false);
    EXPECT_TRUE(smoke->IsHidden());
    EXPECT_EQ(smoke->count, 0u);
    EXPECT_TRUE(streaks->IsHidden());
    EXPECT_FALSE(streaks->p_emitter->active);
    director.SetTrailEffectsEnabled(true);
    EXPECT_FALSE(smoke->IsHidden());
    EXPECT_FALSE(streaks->IsHidden());
    EXPECT_TRUE(streaks->p_emitter->active);

    director.Reset();
    director.DetachTrack();
    track->proxies.count = 0;
    blade->Destroy();
    track->Destroy();
}
