#pragma once

#include "core/object/ClassRegistration.h"

class FiRenderContext;

// The pixel half of a shader pass: picks the pixel program, binds textures
// and fills the pixel constants.
class fiPixelShader : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(fiPixelShader);

public:
    virtual void Apply(FiRenderContext* context) = 0;
    virtual void Unapply() {}
};
