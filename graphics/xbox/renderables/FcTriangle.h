#pragma once

#include "core/maths/FcTransform.h"
#include "scene/items/FiRenderContext.h"

class FiInputArchive;
class FiOutputArchive;

// A static render context of the console render list: the transform it
// holds, no glow, full opacity. Only the transform is stored.
class FcTriangle : public FiRenderContext {
public:
    const FcTransform* GetTransform() const override { return &transform; }
    float GetGlow() const override { return 0.0f; }
    float GetOpacity() const override { return 1.0f; }

    u32 runtime = 0;
    FcTransform transform;
};

// Value form: block "FcTriangle" with the transform's values.
FiOutputArchive& Write(FiOutputArchive& archive, const FcTriangle& triangle);
// Named form: "transform"; the record stays as it was without the block.
FiInputArchive& Read(FiInputArchive& archive, FcTriangle& triangle);
