#include "track/ClientTrackLinks.h"

#include "scene/channels/FcChannelsItem.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/qcCameraDirector.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/qcClientTrack.h"

void HandDriverTableToScene(FiSceneNode& scene, const FcMap<u32, float>& table)
{
    // PostLoad runs before the scene's links are checked: a bounded walk.
    u32 left = 4096;
    for (FiSceneItem* item = scene.p_item; item != nullptr && left-- > 0; item = item->p_next) {
        if (FcChannelsItem* channels = CastObject<FcChannelsItem>(item)) {
            channels->p_driver_table = &table;
            return;
        }
    }
}

FiSceneItem* AddGeneratedTrackCamera(FiSceneNode& scene)
{
    qcGeneratedCam* camera = qcGeneratedCam::Create();
    if (camera == nullptr) {
        return nullptr;
    }
    camera->SetName("CAM_GeneratedTrack");
    if (!FiSceneNode::AddItem(&scene, camera)) {
        camera->Destroy();
        return nullptr;
    }
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->track_cameras.Set(camera->GetName(), camera);
    }
    return camera;
}

void DetachTrackFromCameras(qcClientTrack& track)
{
    qcCameraDirector* director = qcCameraDirector::Get();
    if (director == nullptr) {
        return;
    }
    if (director->client_track != &track && director->client_track != nullptr) {
        return;  // attached to another track: its cameras stay
    }
    // Its own item leaves the scene before the scene goes.
    director->Reset();
    director->DetachTrack();
}
