/*
 * Gathers particle vertices in a fixed array and hands them to the device as quad lists. Add
 * scales the texture coordinates and flushes when the array is full; the owner flushes once more
 * for the rest.
 */
#include "graphics/xbox/particles/fcParticleQuadBatch.h"

#include "graphics/xbox/renderer/RenderStateCache.h"

#include <cstddef>

static_assert(sizeof(fsParticleVertex) == 24, "particle vertices are 24 bytes");

void fcParticleQuadBatch::Add(const FcVector& position, u32 colour, float u, float v)
{
    fsParticleVertex& out = m_vertices[m_count++];
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.colour = colour;
    out.u = u * m_uScale;
    out.v = v * m_vScale;
    // 512 is a multiple of four, so a flush here splits no quad while callers add vertices in
    // fours.
    if (m_count == kVertices) {
        Flush();
    }
}

void fcParticleQuadBatch::Flush()
{
    // Whole quads only: a caller adds four vertices at a time.
    const u32 count = m_count - m_count % 4;
    // Emptied before the early return, so vertices of an unfinished quad are dropped: of 10 held,
    // 8 are sent.
    m_count = 0;
    if (count == 0) {
        return;
    }
    quads_sent += count / 4;
    ++draws_sent;
    if (platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice()) {
        device->DrawVertices(platform::PrimitiveType::QuadList, m_vertices, count, Layout());
    }
}

const platform::VertexLayout& fcParticleQuadBatch::Layout()
{
    static const platform::VertexLayout layout = [] {
        platform::VertexLayout l;
        l.elements[0] = {0, platform::VertexElementType::Float3, offsetof(fsParticleVertex, x)};
        l.elements[1] = {2, platform::VertexElementType::Colour, offsetof(fsParticleVertex, colour)};
        l.elements[2] = {4, platform::VertexElementType::Float2, offsetof(fsParticleVertex, u)};
        l.count = 3;
        l.stride = sizeof(fsParticleVertex);
        return l;
    }();
    return layout;
}
