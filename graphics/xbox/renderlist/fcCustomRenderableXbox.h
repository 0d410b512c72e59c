#pragma once

#include "core/containers/FcArray.h"
#include "graphics/interfaces/FiCustomRenderable.h"
#include "graphics/xbox/resources/fsVertices.h"

class fiShaderXbox;

// Geometry its caller rewrites every frame (ribbons, trails): vertices of
// nine floats (36 bytes; the shader's vertex program decides how they are
// read), 16-bit triangle-list indices and a shader chain. The vertices are
// double-buffered so that a new frame can be written while the graphics
// processor may still read the previous one: a buffer is busy while the
// fence set after its last draw has not passed. A device that copies the
// streams when it draws has read them when the draw returns: no buffer is
// busy there, and a view drawn after another of the same frame shows its own
// vertices rather than the other view's (which the drop would leave, or not,
// by the renderer's timing).
class fcCustomRenderableXbox : public FiCustomRenderable {
    FC_DECLARE_CLASS(fcCustomRenderableXbox);

public:
    static constexpr u32 kTypeTag = 0x402;
    static constexpr u32 kFloatsPerVertex = 9;
    static constexpr u16 kStride = kFloatsPerVertex * sizeof(float);
    // SetVertices answers: taken, or dropped (no data, or the idle buffer is
    // still read by the graphics processor).
    static constexpr u32 kTaken = 0;
    static constexpr u32 kDropped = 1;

    fcCustomRenderableXbox() { type_tag = kTypeTag; }
    // Copies the box, radius, indices, shader and current buffer; the copy's
    // vertex records share the source's bytes (the last release frees them).
    fcCustomRenderableXbox(const fcCustomRenderableXbox& other);
    ~fcCustomRenderableXbox() override;

    float GetRadius() override { return radius; }
    const FcBoundingBox& GetBoundingBox() override { return bounding_box; }
    // Binds the current buffer on stream 0 and draws the active indices once
    // per shader of the chain; nothing when no index is active.
    void Render(FiRenderContext* context) override;
    void SetCapacity(u32 vertexCount, u32 indexCount) override;
    void SetShader(FiShader* shader) override;
    void SetIndices(const u16* indices, u32 count) override;
    u32 SetVertices(const float* data, u32 count) override;
    void SetPrimitiveCount(u32 triangles) override { active_index_count = triangles * 3; }
    void SetBoundingBox(const FcBoundingBox& box) override;

    const fsVertices& GetBuffer(u32 index) const { return m_buffers[index & 1]; }
    u32 GetCurrentBuffer() const { return m_current; }
    // True while the graphics processor may still read the buffer.
    bool IsBufferBusy(u32 index) const;

    FcBoundingBox bounding_box;
    float radius = 0.0f;
    FcArray<u16> indices;
    u32 active_index_count = 0;
    fiShaderXbox* p_shader = nullptr;
    // Triangles drawn by Render, all passes counted.
    u32 triangles_drawn = 0;

private:
    fsVertices m_buffers[2];
    u32 m_current = 0;
    // The fence set after each buffer's last draw; 0 when never drawn.
    u32 m_fences[2] = {0, 0};
    // The device's open generation the fences belong to: fences of a device
    // that has since closed have passed.
    u32 m_fenceGeneration = 0;
};
