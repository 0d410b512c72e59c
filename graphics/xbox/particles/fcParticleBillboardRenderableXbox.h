#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles drawn as camera-facing quads that spin, each through the cells
// of its atlas over its life.
class fcParticleBillboardRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcParticleBillboardRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1002;
    fcParticleBillboardRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

protected:
    FiClass* GetSettingsClass() const override;
    void DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas) override;
};
