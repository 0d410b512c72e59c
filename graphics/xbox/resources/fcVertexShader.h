#pragma once

#include "core/maths/FcColour.h"
#include "graphics/xbox/resources/PooledClass.h"
#include "graphics/xbox/resources/fiVertexShader.h"

// A vertex shader of a built-in vertex program (0-20): diffuse colour and
// alpha (times the instance's opacity) in slot 5, luminous colour in slot 8.
class fcVertexShader : public fiVertexShader {
    FC_DECLARE_CLASS(fcVertexShader);
    QV_POOLED_CLASS(fcVertexShader);

public:
    void Apply(FiRenderContext* context) override;

    // The program drawn under a colour mask without alpha (6 → 19, 7 → 18).
    static u32 ProgramForMask(u32 program, bool withoutAlpha);

    u32 program = 4;
    FcColour diffuse_colour{1.0f, 1.0f, 1.0f};
    FcColour luminous_colour{0.0f, 0.0f, 0.0f};
    float alpha = 0.0f;
};

// True while the device's colour mask writes red, green and blue but not
// alpha (a mask some passes set; shaders then use other programs).
bool ColourMaskWithoutAlpha();
