/*
 * Creates and tears down a blade proxy together with the helper objects it owns, and counts the
 * proxies alive. The constructor makes the flare, camera state, damage explosion and event effects
 * and registers the proxy; the destructor unregisters it before releasing anything. Owned nodes
 * may be hanging in a scene by then, so each is detached from its parent before it is destroyed.
 * Creation can fail, which is why the pointers are tested throughout.
 */
#include "blades/qcBladeProxy.h"

#include "core/object/FcModuleRegistry.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "sim/blade/qcBladeSim.h"
#include "track/qcClientTrack.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "blades/BladeProxyLinks.h"

namespace {
u32 s_liveBladeProxies = 0;
} // namespace

FC_DEFINE_CLASS(qcBladeProxy, qiProxy, GetGameModule)
{
    FC_FIELD(p_character);
}

qcBladeProxy::qcBladeProxy()
{
    prediction = true;
    position_keys.Reserve(4);
    velocity_keys.Reserve(4);
    channels.Init(kChannelCount);
    cameras.Init(50);
    shot_usage.SetCapacity(5);
    // The entries are written straight into the storage, so the count has to be set by hand
    // afterwards.
    for (u32 i = 0; i < 5; ++i) {
        shot_usage.items[i] = 0;
    }
    shot_usage.count = 5;

    explosion_flare_node = FcSceneNode::Create();
    explosion_flare = FcLensFlareItem::Create();
    // The flare is kept only when it has a node to hang on; without one it is destroyed at once
    // and its pointer cleared.
    if (explosion_flare_node != nullptr && explosion_flare != nullptr) {
        FiSceneNode::AddItem(explosion_flare_node, explosion_flare);
    } else if (explosion_flare != nullptr) {
        explosion_flare->Destroy();
        explosion_flare = nullptr;
    }
    CreateProxyCameraState(*this);

    damage_explosion = qcDamageIncrementExplosionEffect::Create();
    if (damage_explosion != nullptr) {
        damage_explosion->Load();
    }

    CreateEventEffects();
    FcModuleRegistry::Instance()->AddLiveObject(this);
    ++s_liveBladeProxies;
}

qcBladeProxy::~qcBladeProxy()
{
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
    if (explosion_flare_node != nullptr) {
        if (explosion_flare_node->p_parent != nullptr) {
            FiSceneNode::RemoveChild(explosion_flare_node->p_parent, explosion_flare_node);
        }
        // The flare is an item of this node, so only the node is destroyed here and both pointers
        // are cleared.
        explosion_flare_node->Destroy();
        explosion_flare_node = nullptr;
        explosion_flare = nullptr;
    }
    // The test keeps the unsigned count from wrapping below zero.
    if (s_liveBladeProxies > 0) {
        --s_liveBladeProxies;
    }
    DestroyEventEffects();
    // Before the markers and the blade's scene, which may hold it.
    if (damage_explosion != nullptr) {
        if (damage_explosion->p_parent != nullptr) {
            FiSceneNode::RemoveChild(damage_explosion->p_parent, damage_explosion);
        }
        damage_explosion->Destroy();
        damage_explosion = nullptr;
    }
    // The second bound keeps the loop inside the array whatever the count says.
    for (u32 i = 0; i < damage_point_count && i < kDamagePoints; ++i) {
        if (damage_points[i].marker != nullptr) {
            if (damage_points[i].marker->p_parent != nullptr) {
                FiSceneNode::RemoveChild(damage_points[i].marker->p_parent, damage_points[i].marker);
            }
            damage_points[i].marker->Destroy();
            damage_points[i].marker = nullptr;
        }
    }
    if (local_sim != nullptr) {
        local_sim->Destroy();
        local_sim = nullptr;
    }
    DestroyProxyCameraState(*this);
    // Taken out for a view and never put back: in no scene that frees it.
    if (pilot_hidden && p_character != nullptr && p_character->p_parent == nullptr) {
        p_character->Destroy();
        p_character = nullptr;
    }
}

u32 qcBladeProxy::GetLiveCount()
{
    return s_liveBladeProxies;
}
