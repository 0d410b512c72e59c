#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles drawn as billboards.
class fcParticleBillboardRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcParticleBillboardRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1002;
    fcParticleBillboardRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

protected:
    FiClass* GetSettingsClass() const override;
};
