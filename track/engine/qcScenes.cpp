/*
 * Keeps a reflected list of scene pointers, which copies share.
 */
#include "track/engine/qcScenes.h"

#include "scene/nodes/FiSceneNode.h"

FC_DEFINE_CLASS(qcScenes, FiObject, GetGameModule)
{
    FC_FIELD(scenes);
}

qcScenes::qcScenes()
{
    scenes.SetCapacity(4);
}

qcScenes::qcScenes(const qcScenes& other) : FiObject(other)
{
    // If the capacity cannot be had, the copy stays empty.
    if (scenes.SetCapacity(other.scenes.count)) {
        for (u32 i = 0; i < other.scenes.count; ++i) {
            scenes.items[scenes.count++] = other.scenes.items[i];
        }
    }
}
