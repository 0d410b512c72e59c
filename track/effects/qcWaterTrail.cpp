#include "track/effects/qcWaterTrail.h"

#include "blades/qcBladeProxy.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/qcClientTrack.h"

FC_DEFINE_CLASS(qcWaterTrail, FiObject, GetGameModule)
{
}

namespace {
const FcVector s_zero{};

// Every model item of the tree, depth first (a node's items before its
// children); the last one found wins.
void FindLastModelItem(FiSceneNode* node, FcModelItem*& found)
{
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (auto* model = CastObject<FcModelItem>(item)) {
            found = model;
        }
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        FindLastModelItem(child, found);
    }
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

qcWaterTrail::qcWaterTrail()
{
    AdoptScene(CastObject<FiSceneNode>(LoadBinaryObjectFile(kSceneFile, FiSceneNode::GetStaticClass())));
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

void qcWaterTrail::AdoptScene(FiSceneNode* newScene)
{
    if (newScene != nullptr && newScene->p_parent != nullptr) {
        return; // someone else's
    }
    if (scene != nullptr) {
        Stop();
        scene->Destroy();
    }
    scene = newScene != nullptr ? newScene : FcSceneNode::Create();
    model_node = nullptr;
    model_item = nullptr;
    model_base_position = FcVector{};
    if (scene == nullptr) {
        return;
    }
    AttachEmitterController(scene, this);
    FindLastModelItem(scene, model_item);
    if (model_item != nullptr) {
        model_node = model_item->p_node;
        model_base_position = model_node->transform.translation;
    }
}

void qcWaterTrail::UpdateSpray(const FcVector& p, float dt, bool nowSpraying)
{
    spraying = nowSpraying;
    if (scene == nullptr) {
        return;
    }
    if (!spraying) {
        time_since_stopped += dt;
        if (model_node != nullptr) {
            model_node->transform.scaling = FcVector{0.0f, 0.0f, 0.0f};
        }
        if (time_since_stopped > kLingerTime) {
            Stop();
        }
        return;
    }
    if (model_node != nullptr) {
        model_node->transform.scaling = FcVector{1.0f, 1.0f, 1.0f};
    }
    FcTransform& t = scene->transform;
    t.translation = FcVector{p.x, p.y + kLift, p.z};
    FcVector f{0.0f, 0.0f, 1.0f};
    if (proxy != nullptr && proxy->p_avatar != nullptr) {
        f = proxy->p_avatar->transform.rotation.Row(2);
    }
    // Turned about the vertical only, unnormalised as the heading comes.
    t.rotation.m00 = f.z;
    t.rotation.m01 = 0.0f;
    t.rotation.m02 = -f.x;
    t.rotation.m10 = 0.0f;
    t.rotation.m11 = 1.0f;
    t.rotation.m12 = 0.0f;
    t.rotation.m20 = f.x;
    t.rotation.m21 = 0.0f;
    t.rotation.m22 = f.z;
    time_since_stopped = 0.0f;
    if (scene->p_parent == nullptr && proxy != nullptr && proxy->p_track != nullptr &&
        proxy->p_track->p_scene != nullptr) {
        FiSceneNode::AddChild(proxy->p_track->p_scene, scene);
    }
    const FcVector* velocity = proxy != nullptr ? proxy->GetVelocity() : nullptr;
    speed = velocity != nullptr ? velocity->ApproxLength() : 0.0f;
    if (model_node != nullptr) {
        model_item->opacity = Clamp01(1.0f - speed * kOpacitySlope);
        const float slide = speed * kSlideRate < kSlideLimit ? speed * kSlideRate : kSlideLimit;
        model_node->transform.translation =
            FcVector{model_base_position.x, model_base_position.y, model_base_position.z - slide};
    }
}

bool qcWaterTrail::IsLinked() const
{
    return scene != nullptr && scene->p_parent != nullptr;
}

void qcWaterTrail::Stop()
{
    if (!IsLinked()) {
        return;
    }
    FiSceneNode::RemoveChild(scene->p_parent, scene);
    ResetControlledEmitters(scene);
}

bool qcWaterTrail::IsActive(u32 tagCrc, FcControlledParticleEmitterItem*)
{
    if (!spraying || !(speed > kEmissionSpeed)) {
        return false;
    }
    for (u32 crc : kSprayCrcs) {
        if (crc == tagCrc) {
            return true;
        }
    }
    return false;
}

const FcVector* qcWaterTrail::GetLocalOffset(u32)
{
    return &s_zero;
}

const FcVector* qcWaterTrail::GetWorldOffset(u32)
{
    return &s_zero;
}

const FcMatrix3x3* qcWaterTrail::GetEmissionFrame(u32)
{
    static const FcMatrix3x3 s_none{0, 0, 0, 0, 0, 0, 0, 0, 0};
    return &s_none;
}
