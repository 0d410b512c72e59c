/*
 * Plays a short flash at a contact point by linking a node under a parent, posing it on each
 * update and unlinking it once its time is up. The link itself is the running state: Trigger makes
 * it, IsRunning reads it, and Update and Stop do nothing without it. AdoptScene hangs the flash
 * scene under the node and finds the model whose opacity Update drives. When no node could be
 * created, the object simply stays idle.
 */
#include "track/effects/qcForceField.h"
#include "track/qcEffectsArchive.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"

FC_DEFINE_CLASS(qcForceField, FiObject, GetGameModule)
{
}

float qcForceField::s_riseTime = 0.075f;
float qcForceField::s_fallTime = 0.225f;

namespace {
const FcVector s_zero{};

// The first model item of the tree, depth first, a node's items before its
// children.
FcModelItem* FirstModelItem(FiSceneNode* node)
{
    if (node == nullptr) {
        return nullptr;
    }
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (auto* model = CastObject<FcModelItem>(item)) {
            return model;
        }
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        if (FcModelItem* model = FirstModelItem(child)) {
            return model;
        }
    }
    return nullptr;
}
} // namespace

qcForceField::qcForceField()
{
    node = FcSceneNode::Create();
    if (node == nullptr) {
        return;
    }
    AdoptScene(qcEffectsArchive::TakeScene(qcEffectsArchive::kForceFields, kSceneFile));
}

void qcForceField::AdoptScene(FiSceneNode* scene)
{
    if (node == nullptr) {
        if (scene != nullptr) {
            // The scene is owned from the call on, so with no node to hold it, it is destroyed
            // here.
            scene->Destroy();
        }
        return;
    }
    if (scene != nullptr && scene->p_parent == nullptr) {
        FiSceneNode::AddChild(node, scene);
    }
    AttachEmitterController(node, this);
    model_item = FirstModelItem(node);
}

qcForceField::~qcForceField()
{
    if (node != nullptr) {
        if (node->p_parent != nullptr) {
            // Unlinked before it is destroyed, so that the parent's child list is not left with a
            // dead node.
            FiSceneNode::RemoveChild(node->p_parent, node);
        }
        node->Destroy();
        node = nullptr;
    }
}

bool qcForceField::IsRunning() const
{
    return node != nullptr && node->p_parent != nullptr;
}

void qcForceField::Trigger(const FcVector& position, const FcVector& d, FiSceneNode* parent)
{
    elapsed = 0.0f;
    if (node == nullptr) {
        return;
    }
    // A restart under the same parent keeps the link and only resets clock and pose; a null parent
    // leaves the flash idle.
    if (node->p_parent != parent) {
        if (node->p_parent != nullptr) {
            FiSceneNode::RemoveChild(node->p_parent, node);
        }
        if (parent != nullptr) {
            FiSceneNode::AddChild(parent, node);
        }
    }
    FcTransform& t = node->transform;
    t.translation = position;
    // Rows: up x d, d x that, d; left unnormalised so a grazing contact
    // flattens the flash.
    t.rotation.m00 = d.z;
    // For d = (0, 0, 0.5) the rows become (0.5, 0, 0), (0, 0.25, 0) and (0, 0, 0.5).
    t.rotation.m01 = 0.0f;
    t.rotation.m02 = -d.x;
    t.rotation.m10 = -d.x * d.y;
    t.rotation.m11 = d.x * d.x + d.z * d.z;
    t.rotation.m12 = -d.y * d.z;
    t.rotation.m20 = d.x;
    t.rotation.m21 = d.y;
    t.rotation.m22 = d.z;
    // Keeps the flash at no size until an Update gives it its first scale.
    t.scaling = FcVector{0.0f, 0.0f, 0.0f};
}

void qcForceField::Update(float dt)
{
    if (!IsRunning()) {
        return;
    }
    if (model_item != nullptr) {
        // With the default times, 0.15 s gives 1 - 0.075 / 0.225 = 0.667, an opacity of 0.2; the
        // fall reaches 0 at 0.3 s, together with kDuration.
        const float fade = elapsed <= s_riseTime ? elapsed / s_riseTime : 1.0f - (elapsed - s_riseTime) / s_fallTime;
        model_item->opacity = fade * kPeakOpacity;
        // Grows linearly from 0.8 at the start to 1.2 at 0.3 s.
        const float scale = elapsed * 3.3333333f * 2.0f * 0.2f + kStartScale;
        node->transform.scaling = FcVector{scale, scale, scale};
    }
    elapsed += dt;
    if (elapsed > kDuration) {
        Stop();
    }
}

void qcForceField::Stop()
{
    if (!IsRunning()) {
        return;
    }
    FiSceneNode::RemoveChild(node->p_parent, node);
    ResetControlledEmitters(node);
}

bool qcForceField::IsActive(u32, FcControlledParticleEmitterItem*)
{
    return true;
}

const FcVector* qcForceField::GetLocalOffset(u32)
{
    return &s_zero;
}

const FcVector* qcForceField::GetWorldOffset(u32)
{
    return &s_zero;
}

const FcMatrix3x3* qcForceField::GetEmissionFrame(u32)
{
    static const FcMatrix3x3 s_identity{};
    return &s_identity;
}
