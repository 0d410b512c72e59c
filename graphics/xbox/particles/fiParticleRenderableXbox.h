#pragma once

#include "graphics/interfaces/FiParticleRenderable.h"

// What the console's particle renderables share: the settings object of
// their appearance (owned: destroyed with the renderable, copied with it),
// loaded by name, and the emitter whose ring they draw. The drawing itself
// is still to come: Render records what it would draw (the particles it
// would visit), so that callers can be checked.
class fiParticleRenderableXbox : public FiParticleRenderable {
    FC_DECLARE_ABSTRACT_CLASS(fiParticleRenderableXbox);

public:
    // Counts the drawing and the particles it would draw.
    void Render(FiRenderContext*) override;
    FiObject* GetSettings() override { return settings; }
    // Fits the settings' curves to the emitter's age limit (the cornflake
    // renderable keeps them as stored).
    void ApplySettings() override;
    // Destroys the settings held, then loads those of the name; when no
    // volume has them, the defaults with a default atlas.
    void LoadSettings(const FcString& name) override;

    bool CopiedWhole() const { return m_copiedWhole; }

    FiObject* settings = nullptr;
    // What Render recorded: how often it ran, and the particles the last
    // drawing visited.
    u32 render_count = 0;
    u32 drawn_particles = 0;

protected:
    explicit fiParticleRenderableXbox(u32 tag) { type_tag = tag; }
    fiParticleRenderableXbox(const fiParticleRenderableXbox& other);
    ~fiParticleRenderableXbox() override;

    // The settings class of the appearance.
    virtual FiClass* GetSettingsClass() const = 0;
    // Cornflakes keep their curves' stored ranges.
    virtual bool FitsCurves() const { return true; }
    // Cornflakes try the text form of their settings first.
    virtual bool ReadsTextSettingsFirst() const { return false; }
    // Trails draw every particle of the ring; the others only those younger
    // than the age limit.
    virtual bool DrawsExpired() const { return false; }

private:
    bool m_copiedWhole = true;
};
