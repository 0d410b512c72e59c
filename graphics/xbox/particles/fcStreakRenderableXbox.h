#pragma once

#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles drawn as short streaks on the screen, from where each was last
// frame (through the view's previous view-projection) to where it is now;
// always additive, fading with depth, and left out when longer than 150
// pixels across the screen.
class fcStreakRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcStreakRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1002;
    // Streaks fade out towards this clip depth.
    static constexpr float kFadeDepth = 300.0f;
    // The longest horizontal extent drawn, in pixels.
    static constexpr float kLongestPixels = 150.0f;
    fcStreakRenderableXbox() : fiParticleRenderableXbox(kTypeTag) {}

    // The view-projection of the previous frame, used when no device keeps
    // one for the view (else the device's record of the view).
    static const float* GetPreviousViewProjection();

protected:
    FiClass* GetSettingsClass() const override;
    void DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas) override;
};
