#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles drawn as cornflakes (tumbling flakes).
class fcParticleCornflakeRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcParticleCornflakeRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1002;
    fcParticleCornflakeRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

protected:
    FiClass* GetSettingsClass() const override;
    bool FitsCurves() const override { return false; }
    bool ReadsTextSettingsFirst() const override { return true; }
};
