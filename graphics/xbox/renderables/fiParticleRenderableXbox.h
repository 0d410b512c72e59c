#pragma once

#include "graphics/interfaces/FiParticleRenderable.h"

// What the console's particle renderables share: the settings object of
// their appearance and the box the emitter keeps equal to its particles'
// bounds. Reading settings files and drawing come with the particle system.
class fiParticleRenderableXbox : public FiParticleRenderable {
    FC_DECLARE_ABSTRACT_CLASS(fiParticleRenderableXbox);

public:
    float GetRadius() override { return 1.0f; }
    const FcBoundingBox& GetBoundingBox() override { return bounds; }
    void Render(FiRenderContext*) override {}
    FiObject* GetSettings() override { return settings; }
    void ApplySettings() override {}
    void LoadSettings(const FcString&) override {}

    FcBoundingBox bounds;
    FiObject* settings = nullptr;

protected:
    explicit fiParticleRenderableXbox(u32 tag) { type_tag = tag; }
    fiParticleRenderableXbox(const fiParticleRenderableXbox&) = default;
};
