#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles joined oldest to newest into two crossed ribbons, one across the
// camera's right axis and one across its up axis, so that the trail looks
// solid from any side. Every particle of the ring is used, whatever its age;
// it blends over the scene (one minus source alpha).
class fcParticleTrailRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcParticleTrailRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1004;
    fcParticleTrailRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

protected:
    FiClass* GetSettingsClass() const override;
    void DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas) override;
};
