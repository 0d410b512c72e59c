// The cameras a blade carries in its own scene: the chase, head, bumper and
// replay cameras that ride with it, kept by name for the blade's shots.
#include "blades/qcBladeProxy.h"
#include "cameras/items/qiCameraItem.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FiSceneNode.h"

namespace {

// Depth first, items before children, as the scene updates; the first
// camera of a name is kept. A bound on the nodes walked guards against a
// damaged (cyclic) tree.
void Collect(FiSceneNode* node, FcMap<FcString, qiCameraItem*>& out, u32& budget, bool siblings)
{
    for (; node != nullptr && budget != 0; node = siblings ? node->p_next_sibling : nullptr) {
        --budget;
        for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            qiCameraItem* camera = CastObject<qiCameraItem>(item);
            if (camera != nullptr && out.Find(camera->GetName()) == nullptr) {
                out.Set(camera->GetName(), camera);
            }
        }
        Collect(node->p_first_child, out, budget, true);
    }
}

}  // namespace

void qcBladeProxy::CollectCameras()
{
    cameras.Clear();
    u32 budget = 100000;
    // Only the avatar's own subtree: its siblings belong to the track.
    Collect(p_avatar, cameras, budget, false);
}
