/*
 * Keeps a spray scene under a blade while it is over water. UpdateSpray links the scene into the
 * track, places it and records the speed and spraying flag; the bound emitters are answered from
 * those two values in IsActive. Once spraying ends, UpdateSpray counts the time and calls Stop to
 * unlink the scene. This object owns the scene, and the scene's emitters have it as their
 * controller, so the two are taken down together.
 */
#include "track/effects/qcWaterTrail.h"
#include "track/qcEffectsArchive.h"

#include "blades/qcBladeProxy.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/text/CrcOfName.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/qcClientTrack.h"

#include <algorithm>

FC_DEFINE_CLASS(qcWaterTrail, FiObject, GetGameModule)
{
}

namespace {
const FcVector s_zero{};

// Depth first, a node's items before its children: emitters bound, and the
// last model item found is the one driven.
void BindScene(qcWaterTrail& trail, FiSceneNode* node)
{
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (auto* emitter = CastObject<FcControlledParticleEmitterItem>(item)) {
            emitter->SetController(&trail, CrcOfName(emitter->control_tag.GetChars()));
        } else if (auto* model = CastObject<FcModelItem>(item)) {
            trail.model_node = node;
            trail.model_item = model;
            // Kept because UpdateSpray starts from it each frame; sliding from the current
            // position would add up.
            trail.model_base_position = node->transform.translation;
        }
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        BindScene(trail, child);
    }
}
} // namespace

qcWaterTrail::qcWaterTrail()
{
    TakeScene(qcEffectsArchive::TakeScene(qcEffectsArchive::kWaterScenes, "graphics/sfx/water_effects_scene.fab"));
}

void qcWaterTrail::TakeScene(FiSceneNode* newScene)
{
    // Passing the scene already held skips the destruction and just binds it again. An old scene
    // is unlinked first, so that its parent is not left with a destroyed child.
    if (scene != nullptr && scene != newScene) {
        if (scene->p_parent != nullptr) {
            FiSceneNode::RemoveChild(scene->p_parent, scene);
        }
        scene->Destroy();
    }
    scene = newScene != nullptr ? newScene : FcSceneNode::Create();
    // These point into the old scene, and BindScene sets them only if the new one has a model.
    model_node = nullptr;
    model_item = nullptr;
    model_base_position = {};
    if (scene != nullptr) {
        BindScene(*this, scene);
    }
}

qcWaterTrail::~qcWaterTrail()
{
    if (scene != nullptr) {
        if (scene->p_parent != nullptr) {
            FiSceneNode::RemoveChild(scene->p_parent, scene);
        }
        scene->Destroy();
        scene = nullptr;
    }
}

void qcWaterTrail::UpdateSpray(const FcVector& surfacePoint, float dt, bool nowSpraying)
{
    spraying = nowSpraying;
    if (scene == nullptr) {
        return;
    }
    if (!spraying) {
        time_since_stopped += dt;
        if (model_node != nullptr) {
            model_node->transform.scaling = {0.0f, 0.0f, 0.0f};
        }
        // The timer starts at 1000, so a spray that has not run yet goes straight to Stop, which
        // does nothing to an unlinked scene. Repeated calls after the linger time are harmless for
        // the same reason.
        if (time_since_stopped > kLingerTime) {
            Stop();
        }
        return;
    }
    if (model_node != nullptr) {
        model_node->transform.scaling = {1.0f, 1.0f, 1.0f};
    }
    scene->transform.translation = {surfacePoint.x, surfacePoint.y + kLift, surfacePoint.z};
    // Without an avatar this forward direction makes the rotation below the identity.
    FcVector f{0.0f, 0.0f, 1.0f};
    if (proxy != nullptr && proxy->p_avatar != nullptr) {
        const FcMatrix3x3& r = proxy->p_avatar->transform.rotation;
        f = {r.m20, r.m21, r.m22};
    }
    // Turned with the heading about the vertical only; the rows are left
    // as they come, unnormalised.
    FcMatrix3x3& m = scene->transform.rotation;
    // The rows are side, up and forward. A forward of (0, 0.6, 0.8) puts 0.8 in m00 and m22, so a
    // pitched blade also narrows the scene.
    m.m00 = f.z, m.m01 = 0.0f, m.m02 = -f.x;
    m.m10 = 0.0f, m.m11 = 1.0f, m.m12 = 0.0f;
    m.m20 = f.x, m.m21 = 0.0f, m.m22 = f.z;
    time_since_stopped = 0.0f;
    // Linked on the first spraying frame that has a track scene, and again after a Stop.
    if (scene->p_parent == nullptr && proxy != nullptr && proxy->p_track != nullptr &&
        proxy->p_track->p_scene != nullptr) {
        FiSceneNode::AddChild(proxy->p_track->p_scene, scene);
    }
    const FcVector* velocity = proxy != nullptr ? proxy->GetVelocity() : nullptr;
    speed = velocity != nullptr ? velocity->ApproxLength() : 0.0f;
    if (model_node != nullptr && model_item != nullptr) {
        // Opacity is 0.55 at speed 40 and reaches 0 at about 89, well before the emitters start
        // above kEmissionSpeed.
        model_item->opacity = std::clamp(1.0f - speed * kOpacitySlope, 0.0f, 1.0f);
        model_node->transform.translation = model_base_position;
        // The slide is 2 units at speed 100 and stops growing at 150.
        model_node->transform.translation.z -= std::min(speed * kSlideRate, kSlideLimit);
    }
}

void qcWaterTrail::Stop()
{
    if (scene != nullptr && scene->p_parent != nullptr) {
        FiSceneNode::RemoveChild(scene->p_parent, scene);
        ResetControlledEmitters(scene);
    }
}

bool qcWaterTrail::IsActive(u32 tagCrc, FcControlledParticleEmitterItem*)
{
    // Speed keeps its last value after the blade leaves the water, so the flag has to be tested as
    // well.
    if (!spraying || speed <= kEmissionSpeed) {
        return false;
    }
    return std::find(std::begin(kSprayCrcs), std::end(kSprayCrcs), tagCrc) != std::end(kSprayCrcs);
}

const FcVector* qcWaterTrail::GetLocalOffset(u32) { return &s_zero; }
const FcVector* qcWaterTrail::GetWorldOffset(u32) { return &s_zero; }

const FcMatrix3x3* qcWaterTrail::GetEmissionFrame(u32)
{
    // Built on the first call and shared by all sprays; the address stays valid for the whole run.
    static const FcMatrix3x3 s_none = [] {
        FcMatrix3x3 m;
        m.m00 = m.m01 = m.m02 = m.m10 = m.m11 = m.m12 = m.m20 = m.m21 = m.m22 = 0.0f;
        return m;
    }();
    return &s_none;
}
