/*
 * Plays explosion clouds from a fixed pool, each a velocity node that carries a particle scene.
 * Acquire picks a cloud, Start links its node under a parent, and Update plays the shared cue
 * once, advances the time and calls Finish at the end of the lifetime. A linked node is what marks
 * a cloud as running. The emitters read elapsed through IsActive, which opens and closes them on a
 * fixed timeline.
 */
#include "track/effects/qcExplosionCloud.h"
#include "track/qcEffectsArchive.h"

#include "cameras/qcCameraDirector.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcTransform.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "blades/qiProxy.h"
#include "cameras/items/qiCameraItem.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/nodes/FcVelocityNode.h"
#include "services/sound/FiSoundDevice.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"

FC_DEFINE_CLASS(qcExplosionCloud, FiObject, GetGameModule)
{
}

qcExplosionCloud* qcExplosionCloud::s_pool[kPoolSize] = {};
u32 qcExplosionCloud::s_cue = 0;

namespace {
const FcVector s_zero{};

// Prefers the camera's own position and falls back to the position of its target. False means that
// there is no listener to measure from, and out is then left unset.
bool DirectorViewer(FcVector& out)
{
    qcCameraDirector* director = qcCameraDirector::Get();
    if (director == nullptr) {
        return false;
    }
    qsCameraContext& context = director->context;
    if (context.camera != nullptr && context.camera->p_node != nullptr) {
        FsCameraFrame frame;
        context.camera->GetViewTransform(frame, &context);
        out = frame.position;
        return true;
    }
    if (context.target != nullptr && context.target->GetPosition() != nullptr) {
        out = *context.target->GetPosition();
        return true;
    }
    return false;
}

qcExplosionCloud::ViewerLookup s_viewer = &DirectorViewer;
} // namespace

// Null restores the default, so s_viewer is never null and Update can call it without a test.
void qcExplosionCloud::SetViewerLookup(ViewerLookup lookup)
{
    s_viewer = lookup != nullptr ? lookup : &DirectorViewer;
}

qcExplosionCloud::qcExplosionCloud()
{
    node = FcVelocityNode::Create();
    if (node == nullptr) {
        return;
    }
    FiSceneNode* scene =
        qcEffectsArchive::TakeScene(qcEffectsArchive::kExplosionScenes, "graphics/sfx/debris/explosion_cloud.fab");
    // Without a scene the cloud still runs and can play its cue; it just shows nothing.
    if (scene != nullptr) {
        FiSceneNode::AddChild(node, scene);
    }
    AttachEmitterController(node, this);
}

// The node is not taken over: sharing it would let both destructors destroy the same scene.
qcExplosionCloud::qcExplosionCloud(const qcExplosionCloud& other)
    : FiObject(other), FiEmitterController(other), elapsed(other.elapsed), lifetime(other.lifetime),
      first_use(other.first_use)
{
}

qcExplosionCloud::~qcExplosionCloud()
{
    if (node != nullptr) {
        // Unlinked first, so that the parent is not left with a link to a destroyed child.
        if (node->p_parent != nullptr) {
            FiSceneNode::RemoveChild(node->p_parent, node);
        }
        node->Destroy();
        node = nullptr;
    }
}

void qcExplosionCloud::CreatePool()
{
    DestroyPool();
    for (qcExplosionCloud*& entry : s_pool) {
        entry = Create();
    }
    // One cue serves all clouds and is looked up once per pool. Zero stands for no cue, and Update
    // then stays silent.
    FiSoundDevice* device = GetSoundDevice();
    s_cue = device != nullptr ? device->FindSound("audio/effects", "blade_explosion") : 0;
}

void qcExplosionCloud::DestroyPool()
{
    for (qcExplosionCloud*& entry : s_pool) {
        if (entry != nullptr) {
            entry->Destroy();
            entry = nullptr;
        }
    }
    s_cue = 0;
}

bool qcExplosionCloud::IsRunning() const
{
    return node != nullptr && node->p_parent != nullptr;
}

// A cloud stays free until Start links it, so a second call before that returns the same one.
qcExplosionCloud* qcExplosionCloud::Acquire()
{
    qcExplosionCloud* result = nullptr;
    for (qcExplosionCloud* cloud : s_pool) {
        if (cloud != nullptr && !cloud->IsRunning()) {
            return cloud;
        }
    }
    // All running: take back the newest, so the older clouds run on.
    for (qcExplosionCloud* cloud : s_pool) {
        if (cloud != nullptr && (result == nullptr || cloud->elapsed < result->elapsed)) {
            result = cloud;
        }
    }
    // Only the link is cut here. The particles of the interrupted run are cleared after Start,
    // through first_use.
    if (result != nullptr && result->IsRunning()) {
        FiSceneNode::RemoveChild(result->node->p_parent, result->node);
    }
    return result;
}

void qcExplosionCloud::DetachAll()
{
    for (qcExplosionCloud* cloud : s_pool) {
        if (cloud != nullptr) {
            cloud->Finish();
        }
    }
}

void qcExplosionCloud::Start(const FcVector& position, const FcVector& velocity, FiSceneNode* parent)
{
    // Left before anything is changed, so a call without a parent does not disturb a cloud that is
    // already running.
    if (node == nullptr || parent == nullptr) {
        return;
    }
    lifetime = 10.0f;
    // Exactly 0 is what Update takes as the signal to play the cue.
    elapsed = 0.0f;
    first_use = 1;
    node->SetVelocity(velocity);
    node->transform.translation = position;
    if (node->p_parent != nullptr) {
        FiSceneNode::RemoveChild(node->p_parent, node);
    }
    FiSceneNode::AddChild(parent, node);
}

void qcExplosionCloud::Update(float dt)
{
    // Paused: neither time nor the cue, which would otherwise play again
    // every paused frame while elapsed stays 0.
    if (!IsRunning() || !(dt > 0.0f)) {
        return;
    }
    FiSoundDevice* device = GetSoundDevice();
    if (elapsed == 0.0f && device != nullptr && s_cue != 0) {
        // The node's translation is relative to its parent, so the distance to the viewer needs
        // the world transform.
        FcTransform world;
        FiSceneNode::ComputeWorldTransform(node, world);
        FcVector viewer;
        // The cue gets one chance, in the first step with time in it. If no viewer is known or it
        // is too far away then, the cloud stays silent even if the viewer comes closer later.
        if (s_viewer(viewer)) {
            const FcVector d{world.translation.x - viewer.x, world.translation.y - viewer.y,
                             world.translation.z - viewer.z};
            if (d.x * d.x + d.y * d.y + d.z * d.z <= kHearingDistance * kHearingDistance) {
                device->PlaySound(s_cue);
            }
        }
    }
    // IsActive has been asked since Start, so the emitters were reset and may now keep their
    // particles.
    if (first_use > 1) {
        first_use = 0;
    }
    elapsed += dt;
    if (elapsed > lifetime) {
        Finish();
    }
}

void qcExplosionCloud::Finish()
{
    if (!IsRunning()) {
        return;
    }
    FiSceneNode::RemoveChild(node->p_parent, node);
    // Clears the particles after unlinking, so the next start does not show the old cloud. A cloud
    // that is not running was left above.
    ResetControlledEmitters(node);
}

bool qcExplosionCloud::IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item)
{
    FcEmitter* emitter = item != nullptr ? item->GetEmitter() : nullptr;
    if (first_use != 0) {
        // The first frame after a start clears what a taken cloud left.
        ++first_use;
        if (emitter != nullptr) {
            emitter->Reset();
        }
    }
    const float t = elapsed;
    // The windows overlap: at 0.19 all four are open, and after 1.3 none is. From then until the
    // lifetime of 10 the cloud stays linked but opens no emitter.
    switch (tagCrc) {
    case kFlameCrc:
        return 0.0f <= t && t <= 0.5f;
    case kSmokeCrc:
        return 0.05f <= t && t <= 0.2f;
    case kThirdCrc:
        return 0.18f <= t && t <= 0.38f;
    case kFlakesCrc:
        if (!(0.1f <= t && t <= 1.3f)) {
            return false;
        }
        if (emitter != nullptr && emitter->p_settings != nullptr) {
            // A dense burst from 0.1 up to 0.18, then a thin stream until 1.3. The rate is written
            // at each query, so the change needs no separate event.
            emitter->p_settings->emission_rate = t < 0.18f ? 1500.0f : 120.0f;
        }
        return true;
    default:
        return false;
    }
}

const FcVector* qcExplosionCloud::GetLocalOffset(u32)
{
    return &s_zero;
}

const FcVector* qcExplosionCloud::GetWorldOffset(u32)
{
    return &s_zero;
}

const FcMatrix3x3* qcExplosionCloud::GetEmissionFrame(u32)
{
    static const FcMatrix3x3 s_identity{};
    return &s_identity;
}
