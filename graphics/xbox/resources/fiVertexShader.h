#pragma once

#include "core/object/ClassRegistration.h"

class FiRenderContext;

// The vertex half of a shader pass: picks the vertex program and fills its
// constants.
class fiVertexShader : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(fiVertexShader);

public:
    virtual void Apply(FiRenderContext* context) = 0;
    virtual void Unapply() {}
};
