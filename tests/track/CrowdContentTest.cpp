#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FiSceneNode.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "sim/track/TrackLoading.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/tsRecordingRenderList.h"
#include "track/ClientTrackFiles.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The generated tracks' crowds: markers in the scene become crowds with
// every resource, the animated stand moves, and a near view draws it all.
TEST(CrowdContent, GeneratedTrackCrowdsLoadWithEveryFeature)
{
    ScopedContentVolume content(GeneratedContentFolder());
    FcString error;
    qcClientTrack* track = LoadClientTrack("oval", error);
    ASSERT_NE(track, nullptr) << error.GetChars();
    ASSERT_EQ(track->crowds.count, 3u);
    qcCrowdManager& m = *track->crowd_manager;
    m.Initialise(track->crowds, "graphics/sfx/tracks/oval/", 100, 30, 12);
    EXPECT_EQ(track->crowds.count, 0u);
    EXPECT_EQ(m.features, qcCrowdManager::kFeatureFlags | qcCrowdManager::kFeatureFlash |
                              qcCrowdManager::kFeatureCrowdModels | qcCrowdManager::kFeatureShader |
                              qcCrowdManager::kFeatureTexture);
    ASSERT_EQ(m.crowd_count, 3u);
    // Only the stand on the animation node keeps its node.
    EXPECT_EQ(m.crowd_records[0].node, nullptr);
    EXPECT_EQ(m.crowd_records[1].node, nullptr);
    EXPECT_NE(m.crowd_records[2].node, nullptr);
    // The upright 30 x 6 stand: the 24 x 8 model fits best (6 x 2 = 12
    // against 20 x 2 = 40).
    EXPECT_EQ(m.crowd_records[0].crowd_model, m.crowd_models[1]);
    // The sloped stand's +z is raised 40 degrees: phi = 40 degrees.
    EXPECT_NEAR(m.crowd_records[1].model_base_rotation.m12, std::sin(0.6981317f), 1e-4f);

    track->p_scene->Update(FsSceneUpdateContext{});
    FsCameraFrame camera;
    // 10 units in front of the upright stand, over the road.
    const FcTransform& upright = m.crowd_records[0].quad_placement.transform;
    camera.position = upright.translation + upright.rotation.Row(2) * 10.0f;
    tsRecordingRenderList list;
    m.UpdateVisibility(camera);
    m.Submit(&list);
    EXPECT_EQ(m.view_levels[0], 2);
    EXPECT_GT(m.free_flags, 0u);
    EXPECT_LT(m.free_flags, 30u);
    EXPECT_FALSE(list.flares.empty());
    const float near = m.GetNearestDistanceSquared(camera.position);
    EXPECT_NEAR(near, 100.0f, 1e-3f);
    track->Destroy();
    ReleaseCommonTrack();
}

// The fixed stands beside the start stand beyond the road's walls, over
// their top, and face the road (a stand across the road showed as a slab
// standing in it).
TEST(CrowdContent, TheStandsFaceTheRoadFromBeyondItsWalls)
{
    ScopedContentVolume content(GeneratedContentFolder());
    for (const char* name : {"oval", "ridgeway"}) {
        SCOPED_TRACE(name);
        FcString error;
        qcClientTrack* track = LoadClientTrack(name, error);
        ASSERT_NE(track, nullptr) << error.GetChars();
        const qcCommonTrack* common = qcCommonTrack::GetCurrent();
        ASSERT_NE(common, nullptr);
        const qcTrackSegment* first = common->GetFirstSegment();
        const qcAISegment* section = first->GetFirstAISegment();
        FcVector left;
        FcVector right;
        section->EvaluatePoint(0.0f, 1.0f, 0.5f, left);
        section->EvaluatePoint(1.0f, 1.0f, 0.5f, right);
        const FcVector middle = (left + right) * 0.5f;
        const float halfWidth = (right - left).Length() * 0.5f;
        qcCrowdManager& m = *track->crowd_manager;
        m.Initialise(track->crowds, (std::string("graphics/sfx/tracks/") + name + "/").c_str(), 100, 30, 12);
        ASSERT_EQ(m.crowd_count, 3u);
        for (u32 r = 0; r < 2; ++r) {
            const FcTransform& t = m.crowd_records[r].quad_placement.transform;
            FcVector toRoad = middle - t.translation;
            toRoad.y = 0.0f;
            const float away = toRoad.Length();
            EXPECT_GT(away, halfWidth + 2.0f) << "stand " << r << " beyond the walls";
            EXPECT_GT(t.translation.y, first->bounding_box.ymax) << "stand " << r << " over the walls";
            EXPECT_GT(t.rotation.Row(2).Dot(toRoad * (1.0f / away)), 0.5f) << "stand " << r << " faces the road";
        }
        track->Destroy();
        ReleaseCommonTrack();
    }
}
