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
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "track/qcClientTrack.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/BinaryTestObjects.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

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
