#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"
#include "platform/graphics/GraphicsTypes.h"

// One vertex of the particle renderables: 24 bytes, position, A8R8G8B8
// colour and one texture coordinate.
struct fsParticleVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    u32 colour = 0;
    float u = 0.0f;
    float v = 0.0f;
};

// The quads of one particle draw, gathered in a fixed buffer of 512
// vertices (128 quads) and sent as quad lists whenever it fills and once at
// the end. Meant to live on the stack of one Render: nothing is allocated.
class fcParticleQuadBatch {
public:
    static constexpr u32 kVertices = 512;
    static constexpr u32 kQuads = kVertices / 4;

    // Appends one vertex; a full buffer is drawn and emptied.
    void Add(const FcVector& position, u32 colour, float u, float v);
    // Every texture coordinate added from now on is multiplied by these
    // (the size of a linear texture, which is addressed in texels).
    void SetTextureScale(float u, float v)
    {
        m_uScale = u;
        m_vScale = v;
    }
    // Draws what the buffer holds (nothing when empty) and empties it.
    void Flush();

    // The layout of fsParticleVertex for inline draws (v0 position, v2
    // colour, v4 texture coordinates).
    static const platform::VertexLayout& Layout();

    // Quads and draw calls sent so far.
    u32 quads_sent = 0;
    u32 draws_sent = 0;

private:
    fsParticleVertex m_vertices[kVertices];
    u32 m_count = 0;
    float m_uScale = 1.0f;
    float m_vScale = 1.0f;
};
