#pragma once

#include "core/containers/FcArray.h"
#include "graphics/interfaces/FiCustomRenderable.h"

// Geometry its caller fills: vertices of nine floats (position, colour,
// texture coordinates), 16-bit indices and a shader.
class fcCustomRenderableXbox : public FiCustomRenderable {
    FC_DECLARE_CLASS(fcCustomRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x402;
    static constexpr u32 kFloatsPerVertex = 9;
    // SetVertices answers: taken, or more vertices than the capacity.
    static constexpr u32 kTaken = 0;
    static constexpr u32 kBeyondCapacity = 1;

    fcCustomRenderableXbox() { type_tag = kTypeTag; }

    float GetRadius() override { return m_radius; }
    const FcBoundingBox& GetBoundingBox() override { return m_box; }
    void Render(FiRenderContext*) override {}
    void SetCapacity(u32 vertexCount, u32 indexCount) override;
    void SetShader(FiShader* shader) override { m_shader = shader; }
    void SetIndices(const u16* indices, u32 count) override;
    u32 SetVertices(const float* data, u32 count) override;
    void SetPrimitiveCount(u32 triangles) override { m_indexCount = triangles * 3; }
    void SetBoundingBox(const FcBoundingBox& box) override;

    FiShader* GetShader() const { return m_shader; }
    u32 GetVertexCount() const { return m_vertexCount; }
    u32 GetIndexCount() const { return m_indexCount; }
    const FcArray<float>& GetVertices() const { return m_vertices; }
    const FcArray<u16>& GetIndices() const { return m_indices; }

private:
    FiShader* m_shader = nullptr;
    FcArray<float> m_vertices;
    FcArray<u16> m_indices;
    u32 m_vertexCount = 0;
    u32 m_indexCount = 0;
    FcBoundingBox m_box;
    float m_radius = 0.0f;
};
