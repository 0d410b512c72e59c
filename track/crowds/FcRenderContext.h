#pragma once

#include "core/maths/FcTransform.h"
#include "scene/items/FiRenderContext.h"

// A render context that holds its own transform, for things drawn outside a
// scene (crowd quads, crowd models, flags): no glow, full opacity.
class FcRenderContext : public FiRenderContext {
public:
    FcRenderContext() = default;
    FcRenderContext(const FcRenderContext&) = default;
    FcRenderContext& operator=(const FcRenderContext&) = default;

    const FcTransform* GetTransform() const override { return &transform; }

    FcTransform transform;
};
