#pragma once

#include "graphics/interfaces/FiParticleRenderable.h"

class FcTextureMatrix;
class fcParticleQuadBatch;
struct FsParticle;

// What the console's particle renderables share: the settings object of
// their appearance (owned: destroyed with the renderable, copied with it),
// loaded by name, the emitter whose ring they draw, the frame set-up of
// their draws and the choice of texture cells.
class fiParticleRenderableXbox : public FiParticleRenderable {
    FC_DECLARE_ABSTRACT_CLASS(fiParticleRenderableXbox);

public:
    // Builds this frame's quads from the emitter's particles (the context
    // is not used).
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
    // Animation-cycle counter of the texture cells.
    u32 frame_counter = 0;
    // What the last Render did: how often Render ran, the particles the
    // walk used, and the quads and draw calls it sent.
    u32 render_count = 0;
    u32 drawn_particles = 0;
    u32 quads_drawn = 0;
    u32 draw_calls = 0;

    // A colour byte: the integer part of value x 255, kept to 0..255.
    static u32 ColourByte(float value);
    static u32 PackColour(u32 alpha, u32 red, u32 green, u32 blue)
    {
        return alpha << 24 | red << 16 | green << 8 | blue;
    }

    // The cell of a particle at age t: slot modulo the cell count with
    // random frames, else its share of the age limit, plus the counter with
    // cycling frames. Always a cell the atlas has.
    u32 ChooseCell(const FcTextureMatrix& atlas, const FsParticle* particle, float t, bool randomFrame,
                   bool cyclingFrame) const;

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
    // Cornflakes without settings files get no atlas, so draw nothing.
    virtual bool DefaultsHaveAtlas() const { return true; }
    // The appearance's own drawing: the quads of the walk into the batch.
    // Called only with an emitter, settings and an atlas.
    virtual void DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas) = 0;

    // The settings' atlas; null when there is none (nothing is drawn).
    const FcTextureMatrix* GetAtlas() const;
    // The common set-up of billboards, cornflakes and trails: built-in
    // vertex program 1 with the input layout of entry 4, pixel program 26,
    // the camera's view-projection as the position matrix, the atlas's
    // texture on stage 0 and the blend states (destination one when
    // additive, else one minus source alpha; no culling, depth tested but
    // not written, no fog).
    void SetUpFrame(const FcTextureMatrix& atlas, bool additive);
    // The atlas's texture (or the placeholder) on stage 0.
    static void BindAtlasTexture(const FcTextureMatrix& atlas);
    // The emitter's age limit; 0 without settings.
    float GetAgeLimit() const;
    // The particle's slot counted from the ring's first slot.
    u32 SlotOf(const FsParticle* particle) const;
    // The atlas's cell count n (at least 1) and the counter's step, wrapping
    // at n.
    static u32 CellCount(const FcTextureMatrix& atlas);
    void AdvanceCounter(const FcTextureMatrix& atlas);

private:
    bool m_copiedWhole = true;
};
