#pragma once

#include "core/maths/FcVector.h"
#include "graphics/xbox/particles/fiParticleRenderableXbox.h"

// Particles drawn as tumbling flakes: quads turned by a shared table of
// rotations (four axes, 256 angles each) and bent at one corner. Its cells
// cycle at every draw, paused or not; settings come from the text form
// first, and without any settings file it has no atlas and draws nothing.
class fcParticleCornflakeRenderableXbox : public fiParticleRenderableXbox {
    FC_DECLARE_CLASS(fcParticleCornflakeRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x1002;
    static constexpr u32 kAxes = 4;
    static constexpr u32 kAngles = 256;

    // The first live cornflake renderable builds the orientation table.
    fcParticleCornflakeRenderableXbox();
    fcParticleCornflakeRenderableXbox(const fcParticleCornflakeRenderableXbox& other);
    ~fcParticleCornflakeRenderableXbox() override;

    // One orientation: the rotation's rows A, B and C.
    struct sOrientation {
        FcVector a;
        FcVector b;
        FcVector c;
    };
    static const sOrientation& GetOrientation(u32 index) { return s_table[index % (kAxes * kAngles)]; }
    static u32 GetLiveCount() { return s_live; }
    // New random axes from the shared generator, and their rotations.
    static void BuildTable();

protected:
    FiClass* GetSettingsClass() const override;
    bool FitsCurves() const override { return false; }
    bool ReadsTextSettingsFirst() const override { return true; }
    bool DefaultsHaveAtlas() const override { return false; }
    void DrawParticles(fcParticleQuadBatch& batch, const FcTextureMatrix& atlas) override;

private:
    static sOrientation s_table[kAxes * kAngles];
    static u32 s_live;
};
