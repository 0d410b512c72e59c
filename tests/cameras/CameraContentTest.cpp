// The generated content's cameras: every blade avatar carries the camera
// items its shots ask for, and every client track its track cameras.
#include "blades/qcBladeProxy.h"
#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcCutsceneCam.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qcHeadCam.h"
#include "cameras/items/qcTrackDollyCam.h"
#include "cameras/items/qcTrackFixedCam.h"
#include "cameras/items/qcTrackingCam.h"
#include "cameras/qcCameraDirector.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "sim/ai/qcAISegment.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "sim/track/qcTrackContainer.h"
#include "track/qcClientTrack.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/BinaryTestObjects.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <cmath>

namespace {

// The camera items of a scene by class name, and their type names.
void CountCameras(const FiSceneNode* node, std::map<std::string, int>& classes, std::map<std::string, int>& types)
{
    if (node == nullptr) {
        return;
    }
    for (const FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (const qiCameraItem* camera = CastObject<qiCameraItem>(item)) {
            ++classes[camera->GetClass()->GetName().GetChars()];
            ++types[camera->type.GetChars()];
            if (CastObject<qcTrackDollyCam>(item) != nullptr || CastObject<qcCutsceneCam>(item) != nullptr) {
                EXPECT_NE(CastObject<FcRealTimeAnimationNode>(node), nullptr) << "a path camera off its path";
            }
        }
    }
    for (const FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        CountCameras(child, classes, types);
    }
}

// The nodes of a scene's named cameras by name.
void CollectNamedStands(const FiSceneNode* node, std::map<std::string, const FcTransform*>& out)
{
    if (node == nullptr) {
        return;
    }
    for (const FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (const qiCameraItem* camera = CastObject<qiCameraItem>(item)) {
            out[camera->type.GetChars()] = &node->transform;
        }
    }
    for (const FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        CollectNamedStands(child, out);
    }
}

// The stands of the cameras of a scene's nodes: fixed and tracking cameras
// where their node stands (with the way a fixed one looks), path cameras at
// their path's start.
struct tStand {
    FcVector at;
    FcVector looking;  // zero: the camera turns to its blade
    std::string kind;
};

void CollectStands(const FiSceneNode* node, std::vector<tStand>& out)
{
    if (node == nullptr) {
        return;
    }
    for (const FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        const FcTransform& t = node->transform;
        if (CastObject<qcTrackFixedCam>(item) != nullptr) {
            out.push_back({t.translation, t.rotation.Row(2), "fixed"});
        } else if (CastObject<qcTrackingCam>(item) != nullptr || CastObject<qcTrackDollyCam>(item) != nullptr) {
            out.push_back({t.translation, FcVector{}, "following"});
        }
    }
    for (const FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        CollectStands(child, out);
    }
}

} // namespace

TEST(CameraContent, BladeAvatarsCarryTheirCameras)
{
    FiObject* object = ReadGeneratedObjectFile("blades/blue/blue_proxy.fab");
    qcBladeProxy* proxy = CastObject<qcBladeProxy>(object);
    ASSERT_NE(proxy, nullptr);
    std::map<std::string, int> classes;
    std::map<std::string, int> types;
    CountCameras(proxy->p_avatar, classes, types);
    EXPECT_EQ(classes["qcHeadCam"], 2);
    EXPECT_EQ(classes["qcChaseCam"], 1);
    EXPECT_EQ(classes["qcBumperCam"], 1);
    EXPECT_EQ(types["CAM_Head"], 2);
    for (const char* type : {"CAM_Chase", "CAM_Bumper", "CAM_FlyOver", "CAM_NoseCross", "CAM_BackCross",
                             "CAM_LeftShoulder", "CAM_CloseUpFace"}) {
        EXPECT_EQ(types[type], 1) << type;
    }
    // The cameras around the hull look at it from within a few units of
    // its sides (beyond, on a narrow road, they stand behind a wall) and
    // above the floor.
    std::map<std::string, const FcTransform*> stands;
    CollectNamedStands(proxy->p_avatar, stands);
    for (const char* type : {"CAM_FlyOver", "CAM_FlyUnder", "CAM_FlySide", "CAM_NoseCross", "CAM_BackCross"}) {
        ASSERT_NE(stands[type], nullptr) << type;
        const FcTransform& t = *stands[type];
        EXPECT_LE(std::fabs(t.translation.x), 4.0f) << type;
        EXPECT_GE(t.translation.y, 0.0f) << type;
        const FcVector toHull = FcVector{0.0f, 0.6f, 0.0f} - t.translation;
        EXPECT_GT(t.rotation.Row(2).Dot(toHull) / toHull.Length(), 0.99f) << type << " looks past the hull";
    }
    object->Destroy();
}

TEST(CameraContent, ClientTracksCarryTrackCameras)
{
    for (const char* file : {"tracks/oval/oval.fab", "tracks/ridgeway/ridgeway.fab"}) {
        FiObject* object = ReadGeneratedObjectFile(file);
        qcTrackContainer* container = CastObject<qcTrackContainer>(object);
        ASSERT_NE(container, nullptr) << file;
        qcClientTrack* track = CastObject<qcClientTrack>(container->p_client_track);
        ASSERT_NE(track, nullptr) << file;
        std::map<std::string, int> classes;
        std::map<std::string, int> types;
        CountCameras(track->p_scene, classes, types);
        EXPECT_EQ(classes["qcTrackFixedCam"], 4) << file;
        EXPECT_EQ(classes["qcTrackDollyCam"], 4) << file;
        EXPECT_EQ(classes["qcTrackingCam"], 1) << file;
        EXPECT_EQ(classes["qcCutsceneCam"], 1) << file;
        EXPECT_EQ(types["CAM_Cutscene"], 1) << file;
        // The container owns none of its parts.
        for (FiObject* part : {container->p_client_track, static_cast<FiObject*>(container->p_server_track),
                               static_cast<FiObject*>(container->p_common_track)}) {
            if (part != nullptr) {
                part->Destroy();
            }
        }
        object->Destroy();
    }
}

TEST(CameraContent, TrackCamerasStandOverTheRoadAboveTheWalls)
{
    // A camera beside the road below the walls' tops sees only a wall; one
    // over the road above them sees the blades whatever way the road runs.
    const float wallHeight = 12.0f;
    for (const char* file : {"tracks/oval/oval.fab", "tracks/ridgeway/ridgeway.fab"}) {
        FiObject* object = ReadGeneratedObjectFile(file);
        qcTrackContainer* container = CastObject<qcTrackContainer>(object);
        ASSERT_NE(container, nullptr) << file;
        qcClientTrack* track = CastObject<qcClientTrack>(container->p_client_track);
        const qcCommonTrack* common = container->p_common_track;
        ASSERT_NE(track, nullptr) << file;
        ASSERT_NE(common, nullptr) << file;
        std::vector<const qcAISegment*> sections;
        for (u32 i = 0; i < common->segments.count; ++i) {
            for (u32 k = 0; common->segments[i] != nullptr && k < common->segments[i]->ai_segments.count; ++k) {
                sections.push_back(common->segments[i]->ai_segments[k]);
            }
        }
        ASSERT_GT(sections.size(), 0u) << file;
        std::vector<tStand> stands;
        CollectStands(track->p_scene, stands);
        ASSERT_GE(stands.size(), 5u) << file;
        for (const tStand& stand : stands) {
            // The nearest point of the road's middle line.
            float best = 1e30f;
            float halfWidth = 0.0f;
            FcVector floor;
            FcVector ahead;
            for (const qcAISegment* section : sections) {
                FcVector c;
                FcVector n;
                FcVector left;
                FcVector right;
                section->EvaluatePoint(0.5f, 1.0f, 0.0f, c);
                section->EvaluatePoint(0.5f, 1.0f, 1.0f, n);
                section->EvaluatePoint(0.0f, 1.0f, 0.0f, left);
                section->EvaluatePoint(1.0f, 1.0f, 0.0f, right);
                const float dx = c.x - stand.at.x;
                const float dz = c.z - stand.at.z;
                if (dx * dx + dz * dz < best) {
                    best = dx * dx + dz * dz;
                    floor = c;
                    ahead = n - c;
                    halfWidth = 0.5f * (right - left).Length();
                }
            }
            // Half a section's length along, besides the way across.
            const float slack = 0.5f * ahead.Length();
            EXPECT_LT(std::sqrt(best), halfWidth + slack) << file << " " << stand.kind << " not over the road";
            EXPECT_GT(stand.at.y - floor.y, wallHeight) << file << " " << stand.kind << " below the walls";
            if (stand.kind == "fixed") {
                // Looking back down the road at the blades coming to it.
                EXPECT_LT(stand.looking.x * ahead.x + stand.looking.z * ahead.z, 0.0f) << file;
            }
        }
        for (FiObject* part : {container->p_client_track, static_cast<FiObject*>(container->p_server_track),
                               static_cast<FiObject*>(container->p_common_track)}) {
            if (part != nullptr) {
                part->Destroy();
            }
        }
        object->Destroy();
    }
}
