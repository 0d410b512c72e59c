#pragma once

#include "core/CoreTypes.h"

class FcControlledParticleEmitterItem;
struct FcMatrix3x3;
struct FcVector;

// How a game effect drives the controlled emitters of its scene, each known
// by the CRC of its control tag. The effect attaches itself to every
// controlled emitter item of the scene (SetController); from then on the
// item asks it every frame. What the operations return is copied at once.
class FiEmitterController {
public:
    // Whether the emitter emits this frame; the effect may also reach the
    // item's emitter (GetEmitter) and change it.
    virtual bool IsActive(u32 control_crc, FcControlledParticleEmitterItem* item) = 0;
    // Added to every new particle's position in the emitter's own frame.
    virtual const FcVector* GetLocalOffset(u32 control_crc) = 0;
    // Added to every new particle's world position.
    virtual const FcVector* GetWorldOffset(u32 control_crc) = 0;
    // Turns every new particle's initial velocity.
    virtual const FcMatrix3x3* GetEmissionFrame(u32 control_crc) = 0;

protected:
    FiEmitterController() = default;
    FiEmitterController(const FiEmitterController&) = default;
    FiEmitterController& operator=(const FiEmitterController&) = default;
    ~FiEmitterController() = default;
};
