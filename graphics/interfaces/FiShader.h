#pragma once

#include "core/object/ClassRegistration.h"

class FiRenderContext;

// The render states and programs a surface is drawn with.
class FiShader : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiShader);

public:
    // Which pipeline of the render list draws the surface.
    static constexpr u32 kBlendOpaque = 1;
    static constexpr u32 kBlendAdditive = 2;
    static constexpr u32 kBlendAlpha = 4;

    // Sets depth, blend and cull states and applies the programs.
    virtual void Apply(FiRenderContext* context) = 0;
    // Lets the programs undo their state.
    virtual void Unapply() = 0;
    // Which shared constant groups the shader needs.
    virtual u32 GetConstantGroups() = 0;
    virtual u32 GetBlendClass() = 0;

    // The class of a pair of blend factors (the platform's numbers): both ONE
    // additive, SRCALPHA and INVSRCALPHA alpha, any other pair opaque.
    static u32 BlendClassOf(u32 sourceBlend, u32 destinationBlend);
};
