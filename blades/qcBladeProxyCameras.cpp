// The cameras a blade carries in its own scene: the chase, head, bumper and
// replay cameras that ride with it.
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/items/qiCameraItem.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FiSceneNode.h"

namespace {

// Depth first, items before children, as the scene updates; a bound on the
// nodes walked guards against a damaged (cyclic) tree.
void Collect(FiSceneNode* node, FcArray<qiCameraItem*>& out, u32& budget)
{
    for (; node != nullptr && budget != 0; node = node->p_next_sibling) {
        --budget;
        for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            if (qiCameraItem* camera = CastObject<qiCameraItem>(item)) {
                out.Add(camera);
            }
        }
        Collect(node->p_first_child, out, budget);
    }
}

bool Fits(const qiCameraItem* camera, FiClass* requiredClass)
{
    return requiredClass == nullptr || camera->IsA(requiredClass);
}

}  // namespace

void qcBladeProxy::CollectCameras()
{
    own_cameras.count = 0;
    if (p_avatar == nullptr) {
        return;
    }
    u32 budget = 100000;
    // Only the avatar's own subtree: its siblings belong to the track.
    for (FiSceneItem* item = p_avatar->p_item; item != nullptr; item = item->p_next) {
        if (qiCameraItem* camera = CastObject<qiCameraItem>(item)) {
            own_cameras.Add(camera);
        }
    }
    Collect(p_avatar->p_first_child, own_cameras, budget);
}

qiCameraItem* qcBladeProxy::FindCamera(const FcString& typeName, FiClass* requiredClass, qiProxy* target)
{
    // The blade's own cameras by name (or, without one, the first of the
    // class), then the director's.
    for (u32 i = 0; i < own_cameras.count; ++i) {
        qiCameraItem* camera = own_cameras[i];
        if (!Fits(camera, requiredClass)) {
            continue;
        }
        if (typeName.GetLength() == 0 ? requiredClass != nullptr : camera->GetName() == typeName) {
            return camera;
        }
    }
    return DirectorFindCamera(typeName, requiredClass, target);
}
