#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FiSceneNode.h"
#include "sim/track/TrackLoading.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/tsRecordingRenderList.h"
#include "track/ClientTrackFiles.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <cmath>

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
    camera.position = m.crowd_records[0].quad_placement.transform.translation + FcVector{0, 0, 20};
    tsRecordingRenderList list;
    m.UpdateVisibility(camera);
    m.Submit(&list);
    EXPECT_EQ(m.view_levels[0], 2);
    EXPECT_GT(m.free_flags, 0u);
    EXPECT_LT(m.free_flags, 30u);
    EXPECT_FALSE(list.flares.empty());
    const float near = m.GetNearestDistanceSquared(camera.position);
    EXPECT_FLOAT_EQ(near, 400.0f);
    track->Destroy();
    ReleaseCommonTrack();
}
