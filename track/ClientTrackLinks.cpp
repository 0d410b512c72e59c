#include "track/ClientTrackLinks.h"

#include "scene/channels/FcChannelsItem.h"
#include "scene/items/FcCameraItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/qcClientTrack.h"

void HandDriverTableToScene(FiSceneNode& scene, const FcMap<u32, float>& table)
{
    for (FiSceneItem* item = scene.p_item; item != nullptr; item = item->p_next) {
        if (FcChannelsItem* channels = CastObject<FcChannelsItem>(item)) {
            channels->p_driver_table = &table;
            return;
        }
    }
}

FiSceneItem* AddGeneratedTrackCamera(FiSceneNode& scene)
{
    // Until the generated camera class lands, an engine camera of that name
    // holds the place at the head of the scene's items.
    FcCameraItem* camera = FcCameraItem::Create();
    if (camera == nullptr) {
        return nullptr;
    }
    camera->SetName("CAM_GeneratedTrack");
    if (!FiSceneNode::AddItem(&scene, camera)) {
        camera->Destroy();
        return nullptr;
    }
    return camera;
}

void DetachTrackFromCameras(qcClientTrack& track)
{
}
