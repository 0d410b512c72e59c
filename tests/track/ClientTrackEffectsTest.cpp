// The client track's update drives the debris pieces on every frame and the
// explosion clouds on frames with time.
#include "scene/nodes/FcSceneNode.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

// One piece and one cloud are followed through three updates. The middle one has a step of zero
// and must leave both times where they were.
TEST(ClientTrackEffects, TheUpdateMovesDebrisAndRunsCloudsOnlyWithTime)
{
    qcClientTrack* track = qcClientTrack::Create();
    track->p_scene = FcSceneNode::Create();
    qcExplosionCloud::CreatePool();
    qcDebrisProxy::CreatePool(track);
    // Every pool entry gets a node of its own as its avatar before any piece is launched.
    for (u32 i = 0; i < qcDebrisProxy::kPoolSize; ++i) {
        qcDebrisProxy::GetPoolEntry(i)->p_avatar = FcSceneNode::Create();
    }
    qcDebrisProxy* piece = qcDebrisProxy::Acquire(0);
    const float r[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    piece->Launch({}, FcQuaternion{}, FcVector{}, r, track->p_scene);
    qcExplosionCloud* cloud = qcExplosionCloud::Acquire();
    cloud->Start({}, {}, track->p_scene);

    struct Step {
        float dt;
        float age;
        float elapsed;
    } steps[] = {{0.5f, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f}, {0.25f, 0.75f, 0.75f}};
    // The expected times are running sums: 0.5, then 0.5 + 0, then 0.5 + 0.25 = 0.75.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dt);
        track->Update(s.dt);
        EXPECT_FLOAT_EQ(piece->age, s.age);
        EXPECT_FLOAT_EQ(cloud->elapsed, s.elapsed);
    }
    EXPECT_GT(piece->position.y, 0.0f);  // thrown up, still rising

    // The pools go before the track, whose scene the piece and the cloud were started in.
    qcDebrisProxy::DestroyPool();
    qcExplosionCloud::DestroyPool();
    track->Destroy();
}
