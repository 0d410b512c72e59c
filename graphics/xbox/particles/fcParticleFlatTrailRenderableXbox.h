#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles joined into a flat band across the ground: each segment spans
// the horizontal direction between two particles, its texture mirrored from
// the centre line to both edges and repeating along the band every
// v_length units of horizontal distance. The band's two end particles are
// transparent, so it fades in and out; it is drawn with a depth offset so
// that it lies on the ground beneath it.
class fcParticleFlatTrailRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcParticleFlatTrailRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1004;
    static constexpr float kDepthSlopeWhileDrawing = -20.0f;
    fcParticleFlatTrailRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

protected:
    FiClass* GetSettingsClass() const override;
    void DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas) override;
};
