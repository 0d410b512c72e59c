#pragma once

#include "core/string/FcString.h"
#include "graphics/interfaces/FiRenderable.h"

// The particles of one emitter, drawn in one of the appearances.
class FiParticleRenderable : public FiRenderable {
    FC_DECLARE_ABSTRACT_CLASS(FiParticleRenderable);

public:
    // The settings object of the appearance.
    virtual FiObject* GetSettings() = 0;
    // Recomputes what the renderable derives from its settings.
    virtual void ApplySettings() = 0;
    // Loads the settings file of that name.
    virtual void LoadSettings(const FcString& name) = 0;
    virtual void Unnamed13(u32) {}
};
