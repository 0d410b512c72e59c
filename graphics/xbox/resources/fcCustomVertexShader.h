#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcColour.h"
#include "graphics/xbox/resources/D3DVERTEXATTRIBUTEFORMAT.h"
#include "graphics/xbox/resources/fiVertexShader.h"
#include "services/resource/FcResourcePtr.h"

class fcCustomVertexProgram;

// A vertex shader running a program of content's own with the input layout
// it reads and up to 16 registers of constants (slot 13).
//
// Read from a file, more than 64 constants are cut to 64 so that nothing is
// written past the slot; a program whose words cannot hold what its header
// announces selects nothing.
class fcCustomVertexShader : public fiVertexShader {
    FC_DECLARE_CLASS(fcCustomVertexShader);

public:
    static constexpr u32 kMostConstants = 64;

    void PostLoad() override;
    void Apply(FiRenderContext* context) override;

    fcCustomVertexProgram* GetProgram() const;
    u32 GetInstructions() const { return m_instructions; }

    FcResourcePtr program;
    D3DVERTEXATTRIBUTEFORMAT format;
    FcPOD32Array<float> constants;
    FcColour diffuse_colour{1.0f, 1.0f, 1.0f};
    FcColour luminous_colour{0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;

private:
    u32 m_instructions = 0;
};
