#pragma once

#include "graphics/xbox/renderer/RenderPipeline.h"
#include "services/resource/FcResourcePtr.h"

// The render list's pipeline of opaque surfaces.
class OpaquePipeline : public RenderPipeline {
public:
    static constexpr const char* kWaterTextureName = "graphics/fresnel.fab";

    static OpaquePipeline& Instance();

    // Loads the water's fresnel ramp by name, holding a reference in place
    // of the one held before (none when it is missing).
    void LoadWaterTexture();
    FiResource* GetWaterTexture() const { return m_water.Get(); }
    // Also lets go of the water texture.
    void Release();

private:
    FcResourcePtr m_water;
};
