#pragma once

#include "core/maths/FcTransform.h"

// What a render list hands to the renderable and shaders it draws: the
// instance's world placement, its glow and its opacity.
class FiRenderContext {
public:
    virtual ~FiRenderContext() = default;
    virtual const FcTransform& GetTransform() = 0;
    virtual float GetGlow() { return 0.0f; }
    virtual float GetOpacity() { return 1.0f; }
};
