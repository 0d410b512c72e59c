#include "graphics/xbox/renderlist/fcCustomRenderableXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

#include <algorithm>
#include <cmath>

FC_DEFINE_CLASS(fcCustomRenderableXbox, FiCustomRenderable, GetGraphicsDeviceXboxModule) {}

void fcCustomRenderableXbox::SetCapacity(u32 vertexCount, u32 indexCount)
{
    m_vertices.SetCapacity(vertexCount * kFloatsPerVertex);
    m_indices.SetCapacity(indexCount);
}

void fcCustomRenderableXbox::SetIndices(const u16* indices, u32 count)
{
    if (indices == nullptr) {
        return;
    }
    m_indices.count = 0;
    const u32 kept = std::min(count, m_indices.capacity);
    for (u32 i = 0; i < kept; ++i) {
        m_indices.Add(indices[i]);
    }
}

u32 fcCustomRenderableXbox::SetVertices(const float* data, u32 count)
{
    if (data == nullptr || count * kFloatsPerVertex > m_vertices.capacity) {
        return kBeyondCapacity;
    }
    m_vertices.count = 0;
    for (u32 i = 0; i < count * kFloatsPerVertex; ++i) {
        m_vertices.Add(data[i]);
    }
    m_vertexCount = count;
    return kTaken;
}

void fcCustomRenderableXbox::SetBoundingBox(const FcBoundingBox& box)
{
    m_box = box;
    const float dx = box.xmax - box.xmin;
    const float dy = box.ymax - box.ymin;
    const float dz = box.zmax - box.zmin;
    m_radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}
