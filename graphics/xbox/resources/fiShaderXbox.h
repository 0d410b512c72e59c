#pragma once

#include "graphics/interfaces/FiShader.h"

// The console's shaders: one pass of a surface's chain. The next pass is
// owned by this one (read as a plain reference and destroyed with it);
// surfaces hold counted references on the first shader of their chain.
class fiShaderXbox : public FiShader {
    FC_DECLARE_ABSTRACT_CLASS(fiShaderXbox);

public:
    u32 GetConstantGroups() override { return 0; }
    u32 GetBlendClass() override { return 0; }

    void AddReference() { ++reference_count; }
    // One reference less; the last destroys the shader. False when it did.
    bool ReleaseReference();

    // The texture-scroll speeds, copied from a surface by the render list
    // (textures per second along u and v).
    virtual void SetScrollSpeeds(float, float) {}

    fiShaderXbox* p_next_shader = nullptr;
    u32 reference_count = 0;
};
