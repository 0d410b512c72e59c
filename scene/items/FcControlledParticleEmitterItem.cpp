/*
 * Asks the attached controller for the emitter's settings on every update, applies them and then
 * steps the emitter. SetController has to come first, because Update returns early without a
 * controller.
 */
#include "scene/items/FcControlledParticleEmitterItem.h"

#include "graphics/particles/FcEmitter.h"
#include "scene/SceneModules.h"
#include "scene/items/FiEmitterController.h"

FC_DEFINE_CLASS(FcControlledParticleEmitterItem, FiParticleEmitterItem, GetSceneGraphModule)
{
    FC_FIELD(control_tag);
}

void FcControlledParticleEmitterItem::SetController(FiEmitterController* controller, u32 controlCrc)
{
    m_controller = controller;
    m_controlCrc = controlCrc;
}

void FcControlledParticleEmitterItem::Update(FsSceneUpdateContext* context, float time_step)
{
    if (p_emitter == nullptr || m_controller == nullptr) {
        return;
    }
    MoveEmitterTransform();
    // A null answer leaves the emitter's current frame in place instead of resetting it; the two
    // offsets below work the same way.
    if (const FcMatrix3x3* frame = m_controller->GetEmissionFrame(m_controlCrc)) {
        p_emitter->emission_frame = *frame;
    }
    MoveEmitterVelocity();
    if (const FcVector* offset = m_controller->GetLocalOffset(m_controlCrc)) {
        p_emitter->local_offset = *offset;
    }
    if (const FcVector* offset = m_controller->GetWorldOffset(m_controlCrc)) {
        p_emitter->world_offset = *offset;
    }
    // Asked after the frame and offsets are stored, so changes the controller makes to them inside
    // IsActive are not overwritten before the step.
    p_emitter->SetActive(m_controller->IsActive(m_controlCrc, this));
    p_emitter->Step(time_step);
}
