#pragma once

#include "scene/items/FiParticleEmitterItem.h"

class FiEmitterController;

// An emitter item that a game effect drives: the effect that owns the scene
// attaches itself as the controller with the CRC of control_tag, and from
// then on decides every frame whether the emitter emits and where and which
// way its particles start. Until then the emitter is neither moved nor
// stepped.
class FcControlledParticleEmitterItem final : public FiParticleEmitterItem {
    FC_DECLARE_CLASS(FcControlledParticleEmitterItem);

public:
    FcControlledParticleEmitterItem() = default;
    FcControlledParticleEmitterItem(const FcControlledParticleEmitterItem&) = default;

    // The controller (not owned) and the CRC it knows the item by; the item
    // never computes the CRC itself.
    void SetController(FiEmitterController* controller, u32 controlCrc);
    FiEmitterController* GetController() const { return m_controller; }
    u32 GetControlCrc() const { return m_controlCrc; }

    // With an emitter and a controller: transform, emission frame, velocity,
    // offsets and activity from the controller, then the step.
    void Update(FsSceneUpdateContext* context, float time_step) override;

    FcString control_tag;

private:
    u32 m_controlCrc = 0;
    FiEmitterController* m_controller = nullptr;
};
