#pragma once

#include "core/string/FcString.h"
#include "graphics/interfaces/FiRenderable.h"

class FcEmitter;

// The particles of one emitter, drawn in one of the appearances. Its owner
// (an emitter item) gives it the emitter whose ring it draws and keeps its
// box equal to the emitter's particle bounds, by which render lists cull it.
class FiParticleRenderable : public FiRenderable {
    FC_DECLARE_ABSTRACT_CLASS(FiParticleRenderable);

public:
    // Particle renderables answer 1.0 and are culled by their box.
    float GetRadius() override { return 1.0f; }
    const FcBoundingBox& GetBoundingBox() override { return bounds; }

    // The settings object of the appearance.
    virtual FiObject* GetSettings() = 0;
    // Recomputes what the renderable derives from its settings (and its
    // emitter).
    virtual void ApplySettings() = 0;
    // Loads the settings file of that name.
    virtual void LoadSettings(const FcString& name) = 0;
    virtual void Unnamed13(u32) {}

    // The emitter whose ring is drawn; not owned (it belongs to whoever
    // owns the renderable too).
    FcEmitter* emitter = nullptr;
    FcBoundingBox bounds;

protected:
    FiParticleRenderable() = default;
    FiParticleRenderable(const FiParticleRenderable&) = default;
};
