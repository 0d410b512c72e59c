#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles drawn as flat trails.
class fcParticleFlatTrailRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcParticleFlatTrailRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1004;
    fcParticleFlatTrailRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

protected:
    FiClass* GetSettingsClass() const override;
    bool DrawsExpired() const override { return true; }
};
