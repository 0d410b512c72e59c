/*
 * Runs one particle emitter and its renderable through load, frame update, drawing, copying,
 * saving and destruction. PostLoad makes the pair from the settings files or links what an object
 * file supplied, and m_madeEmitter and m_madeRenderable remember what it made. Saving,
 * GetStoredObjects and the destructor use those two pointers to tell made objects from stored
 * ones. Each frame, Update places the emitter and then steps it, and Submit reads the live count
 * and bounds that the emitter holds by then.
 */
#include "scene/items/FiParticleEmitterItem.h"

#include "core/objectfile/FcObjectLoadScope.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/interfaces/FiRenderList.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/SceneModules.h"
#include "scene/nodes/FiSceneNode.h"

// The two made pointers are not registered as fields, so clearing the fields of a failed load
// leaves them for the destructor.
FC_DEFINE_ABSTRACT_CLASS(FiParticleEmitterItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(group_tag);
    FC_FIELD(settings_file);
    FC_FIELD(appearance_type);
    FC_FIELD(appearance_file);
    FC_FIELD(p_emitter);
    FC_FIELD(p_renderable);
}

namespace {

// Takes the pointer by reference to null it, so a second call on the same pointer does nothing.
template <typename T>
void DestroyOwned(T*& object)
{
    if (object != nullptr) {
        object->Destroy();
        object = nullptr;
    }
}

} // namespace

FiParticleEmitterItem::FiParticleEmitterItem(const FiParticleEmitterItem& other)
    : FiSceneItem(other),
      group_tag(other.group_tag),
      settings_file(other.settings_file),
      appearance_type(other.appearance_type),
      appearance_file(other.appearance_file)
{
    if (other.p_emitter != nullptr) {
        p_emitter = static_cast<FcEmitter*>(other.p_emitter->Clone());
        // A null clone marks the copy as incomplete; a source without an emitter leaves the flag
        // at its default, true.
        m_copiedWhole = p_emitter != nullptr;
    }
    if (other.p_renderable != nullptr) {
        p_renderable = static_cast<FiParticleRenderable*>(other.p_renderable->Clone());
        // The && keeps an earlier emitter failure: false stays false even when the renderable was
        // cloned.
        m_copiedWhole = m_copiedWhole && p_renderable != nullptr;
    }
    if (p_renderable != nullptr) {
        // The copy's renderable has to draw the copy's emitter, not the source's, since either
        // item may be destroyed first.
        p_renderable->emitter = p_emitter;
    }
    // The copies stand where the source's stood: made from the settings
    // files, or held as a file holds them.
    m_madeEmitter = other.p_emitter != nullptr && other.p_emitter == other.m_madeEmitter ? p_emitter : nullptr;
    m_madeRenderable =
        other.p_renderable != nullptr && other.p_renderable == other.m_madeRenderable ? p_renderable : nullptr;
}

void FiParticleEmitterItem::BeforeSave()
{
    m_hiddenForSave = true;
    // Hides a pointer only while it is still the one PostLoad made; any other emitter stays
    // visible and is saved. The made pointer keeps the hidden object reachable until AfterSave.
    if (p_emitter != nullptr && p_emitter == m_madeEmitter) {
        p_emitter = nullptr;
    }
    if (p_renderable != nullptr && p_renderable == m_madeRenderable) {
        p_renderable = nullptr;
    }
}

void FiParticleEmitterItem::AfterSave()
{
    if (m_hiddenForSave) {
        m_hiddenForSave = false;
        // A pointer that is not null here was never hidden and is kept. A null one takes the made
        // object, which is itself null if PostLoad made none.
        p_emitter = p_emitter != nullptr ? p_emitter : m_madeEmitter;
        p_renderable = p_renderable != nullptr ? p_renderable : m_madeRenderable;
    }
}

FiParticleEmitterItem::~FiParticleEmitterItem()
{
    if (FcObjectLoadScope::IsAdopted(this)) {
        // A load that failed: its scope has cleared the references it read
        // and destroys what the file held itself. What PostLoad made is the
        // item's alone.
        DestroyOwned(m_madeRenderable);
        DestroyOwned(m_madeEmitter);
        return;
    }
    // The renderable points at the emitter, so it must go first.
    DestroyOwned(p_renderable);
    DestroyOwned(p_emitter);
}

FiParticleRenderable* FiParticleEmitterItem::CreateRenderable(FiGraphicsDevice* device, s32 type)
{
    if (device == nullptr) {
        return nullptr;
    }
    // The default appearance_type, -1, matches no case and gives null: such an item still steps
    // its emitter but submits nothing.
    switch (type) {
    case kBillboard:
        return device->CreateBillboardRenderable();
    case kAppearance1:
        return device->CreateAppearance1Renderable();
    case kStreak:
        return device->CreateStreakRenderable();
    case kTrail:
        return device->CreateTrailRenderable();
    case kCornflake:
        return device->CreateCornflakeRenderable();
    case kFlatTrail:
        return device->CreateFlatTrailRenderable();
    default:
        return nullptr;
    }
}

void FiParticleEmitterItem::PostLoad()
{
    // Makes the pair only if both are missing. With either one from a file, nothing is made and
    // the made pointers stay null, so that object counts as stored.
    if (p_emitter == nullptr && p_renderable == nullptr) {
        p_emitter = FcEmitter::Create();
        if (p_emitter != nullptr) {
            // Must come before Start, which is passed the p_settings that the emitter holds after
            // this call.
            p_emitter->LoadSettings(settings_file);
            // Where the node is now (the identity while detached): a burst
            // is made there, and the first step starts from there.
            p_emitter->Start(group_tag, p_emitter->p_settings, ComputeWorldTransform());
        }
        p_renderable = CreateRenderable(GetApplicationGraphicsDevice(), appearance_type);
        if (p_renderable != nullptr) {
            p_renderable->LoadSettings(appearance_file);
        }
        m_madeEmitter = p_emitter;
        m_madeRenderable = p_renderable;
    }
    if (p_renderable != nullptr && p_emitter != nullptr) {
        p_renderable->emitter = p_emitter;
        p_renderable->ApplySettings();
    }
}

void FiParticleEmitterItem::MoveEmitterTransform()
{
    // The caller checks p_emitter. GetTransform needs no check, as it answers a static identity
    // when detached.
    p_emitter->SetTransform(*GetTransform());
}

void FiParticleEmitterItem::MoveEmitterVelocity()
{
    FcVector velocity;
    if (p_node != nullptr) {
        FiSceneNode::GetWorldVelocity(p_node, velocity);
    }
    p_emitter->SetVelocity(velocity);
}

void FiParticleEmitterItem::Update(FsSceneUpdateContext* context, float time_step)
{
    if (p_emitter == nullptr) {
        return;
    }
    // The step comes last so that it works with this frame's place and velocity, not the previous
    // frame's.
    MoveEmitterTransform();
    MoveEmitterVelocity();
    p_emitter->Step(time_step);
}

void FiParticleEmitterItem::Submit(FiRenderList* list)
{
    if (p_renderable == nullptr || p_emitter == nullptr || p_emitter->live_count == 0 || list == nullptr) {
        return;
    }
    p_renderable->bounds = p_emitter->bounds;
    list->SubmitModel(p_renderable, this);
}

u32 FiParticleEmitterItem::GetStoredObjects(const FiObject* out[3]) const
{
    u32 n = 0;
    // A made pair gives 0; a stored emitter with settings plus a stored renderable gives 3.
    // Entries of out from the returned number on are not written.
    if (p_emitter != nullptr && p_emitter != m_madeEmitter) {
        out[n++] = p_emitter;
        if (p_emitter->p_settings != nullptr) {
            out[n++] = p_emitter->p_settings;
        }
    }
    if (p_renderable != nullptr && p_renderable != m_madeRenderable) {
        out[n++] = p_renderable;
    }
    return n;
}
