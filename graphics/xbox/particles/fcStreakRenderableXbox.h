#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles drawn as streaks.
class fcStreakRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcStreakRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1002;
    fcStreakRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

protected:
    FiClass* GetSettingsClass() const override;
};
