#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles drawn as trails.
class fcParticleTrailRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcParticleTrailRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1004;
    fcParticleTrailRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

protected:
    FiClass* GetSettingsClass() const override;
    bool DrawsExpired() const override { return true; }
};
