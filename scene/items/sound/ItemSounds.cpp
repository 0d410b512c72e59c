/*
 * Makes, moves and destroys the 3D sounds that the sound items own. The position comes from the
 * item's transform and the velocity from its node, the same way at creation as at each later
 * placing.
 */
#include "scene/items/sound/ItemSounds.h"

#include "core/maths/FcTransform.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "services/sound/Fi3DSound.h"
#include "services/sound/FiSoundDevice.h"

namespace {

FcVector ItemVelocity(const FiSceneItem& item)
{
    FcVector velocity;
    FiSceneNode::GetWorldVelocity(item.p_node, velocity);
    return velocity;
}

} // namespace

Fi3DSound* CreateItemSound(const FiSceneItem& item, const FcString& bank, const FcString& name)
{
    FiSoundDevice* device = GetSoundDevice();
    if (device == nullptr || name.IsEmpty()) {
        return nullptr;
    }
    return device->Create3DSound(device->FindSound(bank, name), item.GetTransform()->translation, ItemVelocity(item));
}

// The sound must not be null; the items test theirs before they call.
void PlaceItemSound(Fi3DSound* sound, const FiSceneItem& item)
{
    sound->SetPosition(item.GetTransform()->translation);
    sound->SetVelocity(ItemVelocity(item));
}

void DestroyItemSound(Fi3DSound*& sound)
{
    if (sound != nullptr) {
        Fi3DSound* gone = sound;
        // Cleared before Destroy runs, so the owner never holds a pointer to a sound being
        // destroyed.
        sound = nullptr;
        gone->Destroy();
    }
}
