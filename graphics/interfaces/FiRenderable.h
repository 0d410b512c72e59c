#pragma once

#include "core/maths/FcBoundingBox.h"
#include "core/object/ClassRegistration.h"

class FiRenderContext;

// Anything a render list can draw. type_tag classifies it for the list:
// 0x1002 billboard, streak and cornflake particles, 0x1004 trails, 0x402 a
// custom renderable, 0x201 a model surface, 0x10101 a skinned model (a model
// whose low byte is 1 counts as skinned).
class FiRenderable : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiRenderable);

public:
    // Bounding-sphere radius (particle renderables answer 1.0).
    virtual float GetRadius() = 0;
    virtual const FcBoundingBox& GetBoundingBox() = 0;
    // Draws the renderable for the pass with its shader (models draw through
    // their surfaces instead and do nothing here).
    virtual void Render(FiRenderContext* context) = 0;

    u32 type_tag = 0;
};
