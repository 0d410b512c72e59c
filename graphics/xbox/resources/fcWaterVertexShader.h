#pragma once

#include "core/containers/FcArray.h"
#include "core/maths/FcColour.h"
#include "graphics/xbox/resources/D3DVERTEXATTRIBUTEFORMAT.h"
#include "graphics/xbox/resources/fiVertexShader.h"
#include "services/resource/FcResourcePtr.h"

// Marks a surface for the water pass, which draws it by itself: only the
// program is kept; the other fields of a custom vertex shader are read and
// dropped, and written as zeros.
class fcWaterVertexShader : public fiVertexShader {
    FC_DECLARE_CLASS(fcWaterVertexShader);

public:
    void Apply(FiRenderContext*) override {}

    FcResourcePtr program;
    D3DVERTEXATTRIBUTEFORMAT format;
    FcPOD32Array<float> constants;
    FcColour diffuse_colour;
    FcColour luminous_colour;
    float alpha = 0.0f;
};
