#pragma once

#include "graphics/interfaces/FiRenderable.h"

class FiShader;

// Geometry that its caller fills: create it with CreateCustomRenderable, set
// its capacity and shader once, then its vertices and indices whenever they
// change.
class FiCustomRenderable : public FiRenderable {
    FC_DECLARE_ABSTRACT_CLASS(FiCustomRenderable);

public:
    virtual void SetCapacity(u32 vertexCount, u32 indexCount) = 0;
    virtual void SetShader(FiShader* shader) = 0;
    virtual void SetIndices(const u16* indices, u32 count) = 0;
    // Nine floats a vertex; answers an error code (0 when taken).
    virtual u32 SetVertices(const float* data, u32 count) = 0;
    // Triangles; the index count becomes three times it.
    virtual void SetPrimitiveCount(u32 triangles) = 0;
    // The radius becomes half the box's diagonal.
    virtual void SetBoundingBox(const FcBoundingBox& box) = 0;
};
