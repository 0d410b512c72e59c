/*
 * Prepares a blade proxy for racing: it looks up the blade's file, loads it and then changes the
 * loaded scene in place. With an avatar present, the bumper camera is swapped, the sound scene
 * attached and the channels linked, in that order; the effects step runs with or without an
 * avatar. An unknown blade number or a failed load returns null. The other steps destroy what they
 * could not attach and let the set-up continue.
 */
#include "blades/BladeSetUp.h"

#include "blades/BladeProxyFiles.h"
#include "blades/qcBladeProxy.h"
#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcFixedCam.h"
#include "core/objectfile/CheckedObjectLoad.h"
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelDriver.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "server/race/qiPlayer.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/qcEffectsArchive.h"

namespace {

// The last fixed camera named exactly "CAM_Bumper" in walk order gives its
// place at the head of its node's items to a bumper camera of that name.
void ReplaceBumperCamera(FiSceneNode* avatar)
{
    const FcString name("CAM_Bumper");
    qcFixedCam* fixed = nullptr;
    // The walk only remembers the match, and the swap waits until it ends, so no item list changes
    // under the iterator. Of two matching cameras the later is replaced and the earlier stays.
    for (FcSceneNodeIterator it(avatar); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            qcFixedCam* camera = CastObject<qcFixedCam>(item);
            if (camera != nullptr && camera->GetName() == name) {
                fixed = camera;
            }
        }
    }
    if (fixed == nullptr) {
        return;
    }
    // Saved now because the fixed camera is destroyed before its replacement needs the node.
    FiSceneNode* node = fixed->p_node;
    FiSceneNode::RemoveItem(node, fixed);
    fixed->Destroy();
    qcBumperCam* bumper = qcBumperCam::Create();
    if (bumper == nullptr) {
        return;
    }
    bumper->SetName(name);
    if (!FiSceneNode::AddItem(node, bumper)) {
        bumper->Destroy();
    }
}

void AttachSoundSetUp(FiSceneNode* avatar, u32 controlMethod)
{
    FiObject* loaded = LoadOwnedBinaryObjectFile(GetSoundSetUpFileName(controlMethod), FcSceneNode::GetStaticClass());
    FcSceneNode* scene = CastObject<FcSceneNode>(loaded);
    if (scene == nullptr || !FiSceneNode::AddChild(avatar, scene)) {
        // Clean-up goes through loaded, not scene: an object of the wrong class makes the cast
        // null but still has to be destroyed.
        if (loaded != nullptr) {
            loaded->Destroy();
        }
    }
}

// The avatar's channels item reads the proxy's channels; its hull glows with
// the proxy's "glow".
void LinkChannelsAndGlow(qcBladeProxy& proxy)
{
    FiSceneNode* avatar = proxy.p_avatar;
    // Only the avatar's first item is examined; a channels item further down the list is not
    // found, and a new one is made.
    FcChannelsItem* hub = CastObject<FcChannelsItem>(avatar->p_item);
    if (hub == nullptr) {
        hub = FcChannelsItem::Create();
        if (hub == nullptr) {
            return;
        }
        if (!FiSceneNode::AddItem(avatar, hub)) {
            hub->Destroy();
            return;
        }
    }
    // The item keeps the address of the proxy's own table, not a copy, so the link holds only as
    // long as the proxy lives.
    hub->p_driver_table = &proxy.channels;
    proxy.channels_linked = true;
    FcChannelDriver* glow = FcChannelDriver::Create();
    if (glow == nullptr) {
        return;
    }
    glow->hashed_name = CrcOfName("glow");
    // When the channel is refused, the driver still belongs to this function and is destroyed
    // here.
    if (!hub->SetChannel(CrcOfName("glow_channel"), sExpression{0.0f, glow})) {
        glow->Destroy();
    }
}

} // namespace

const char* GetSoundSetUpFileName(u32 controlMethod)
{
    return controlMethod == qiPlayer::kControlAI ? "audio/ai_blade_setup.fab" : "audio/player_blade_setup.fab";
}

// The control method has no influence here: each one gets the same particle file.
const char* GetParticleSetUpFileName(u32)
{
    return "particles/player_blade_setup.fab";
}

qcBladeProxy* SetUpBladeProxyVisuals(u32 blade, u32 controlMethod, FcString& error)
{
    const char* file = qcBladeCatalogue::GetProxyFileName(blade);
    if (file == nullptr) {
        error = "a blade number outside 0 to 11";
        return nullptr;
    }
    qcBladeProxy* proxy = LoadBladeProxyFile(file, error);
    if (proxy == nullptr) {
        return nullptr;
    }
    proxy->blade_type = static_cast<s32>(blade);
    if (proxy->p_avatar != nullptr) {
        ReplaceBumperCamera(proxy->p_avatar);
        AttachSoundSetUp(proxy->p_avatar, controlMethod);
        LinkChannelsAndGlow(*proxy);
    }
    SetUpBladeEffects(*proxy, controlMethod);
    return proxy;
}

void SetUpBladeEffects(qcBladeProxy& proxy, u32 controlMethod)
{
    proxy.TakeDamageMarkers(proxy.p_avatar);
    AttachEmitterController(proxy.p_avatar, &proxy);
    proxy.BindEffectsScene(
        qcEffectsArchive::TakeScene(qcEffectsArchive::kBladeEffectScenes, GetParticleSetUpFileName(controlMethod)));
}
