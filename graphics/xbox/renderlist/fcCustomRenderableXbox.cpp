#include "graphics/xbox/renderlist/fcCustomRenderableXbox.h"

#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/resources/fiShaderXbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The shader and the vertices are the owner's to set at run time and are not
// stored.
FC_DEFINE_CLASS(fcCustomRenderableXbox, FiCustomRenderable, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(bounding_box);
    FC_FIELD(radius);
    FC_FIELD(indices);
    FC_FIELD(active_index_count);
}

fcCustomRenderableXbox::fcCustomRenderableXbox(const fcCustomRenderableXbox& other)
    : FiCustomRenderable(other),
      bounding_box(other.bounding_box),
      radius(other.radius),
      active_index_count(other.active_index_count),
      p_shader(other.p_shader),
      m_current(other.m_current)
{
    if (indices.SetCapacity(other.indices.count)) {
        for (u32 i = 0; i < other.indices.count; ++i) {
            indices.Add(other.indices[i]);
        }
    }
    m_buffers[0] = other.m_buffers[0];
    m_buffers[1] = other.m_buffers[1];
}

fcCustomRenderableXbox::~fcCustomRenderableXbox()
{
    m_buffers[0].Release();
    m_buffers[1].Release();
}

void fcCustomRenderableXbox::SetCapacity(u32 vertexCount, u32 indexCount)
{
    indices.SetCapacity(std::max(indices.count, indexCount));
    // The buffers count their vertices in 16 bits.
    const u16 count = static_cast<u16>(vertexCount);
    m_buffers[0].Resize(count, kStride);
    m_buffers[1].Resize(count, kStride);
}

void fcCustomRenderableXbox::SetShader(FiShader* shader)
{
    p_shader = CastObject<fiShaderXbox>(shader);
}

void fcCustomRenderableXbox::SetIndices(const u16* data, u32 count)
{
    if (data == nullptr && count > 0) {
        return;
    }
    if (indices.capacity < count && !indices.SetCapacity(count)) {
        return;
    }
    indices.count = 0;
    for (u32 i = 0; i < count; ++i) {
        indices.Add(data[i]);
    }
    active_index_count = count;
}

bool fcCustomRenderableXbox::IsBufferBusy(u32 index) const
{
    const u32 fence = m_fences[index & 1];
    if (fence == 0 || m_fenceGeneration != fcGraphicsDeviceXbox::GetOpenGeneration()) {
        return false;
    }
    platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
    return device != nullptr && !device->CopiesStreamsAtDraw() && device->IsFencePending(fence);
}

u32 fcCustomRenderableXbox::SetVertices(const float* data, u32 count)
{
    const u32 idle = m_current ^ 1u;
    if (data == nullptr || IsBufferBusy(idle)) {
        return kDropped;
    }
    fsVertices& buffer = m_buffers[idle];
    const u16 vertices = static_cast<u16>(count);
    // More vertices than SetCapacity made room for would be written past the
    // buffer: refused, the current data stays.
    if (buffer.bytes == nullptr || vertices > buffer.count) {
        return kDropped;
    }
    std::memcpy(buffer.bytes, data, static_cast<size_t>(vertices) * kStride);
    m_current = idle;
    return kTaken;
}

void fcCustomRenderableXbox::SetBoundingBox(const FcBoundingBox& box)
{
    bounding_box = box;
    const float dx = box.xmax - box.xmin;
    const float dy = box.ymax - box.ymin;
    const float dz = box.zmax - box.zmin;
    radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

void fcCustomRenderableXbox::Render(FiRenderContext* context)
{
    const u32 count = std::min(active_index_count, indices.count);
    if (count == 0) {
        return;
    }
    fsVertices& buffer = m_buffers[m_current];
    // No vertices yet (no capacity set, or read from a file): nothing to
    // index.
    if (buffer.bytes == nullptr) {
        return;
    }
    fcStreamCache::Get().Bind(0, &buffer);
    platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
    for (fiShaderXbox* shader = p_shader; shader != nullptr; shader = shader->p_next_shader) {
        shader->Apply(context);
        if (device != nullptr) {
            device->DrawIndexedStreams(platform::PrimitiveType::TriangleList, indices.items, count);
        }
        triangles_drawn += indices.count / 3;
    }
    if (device != nullptr) {
        // The buffer stays busy until the processor has read it. A fence of
        // an earlier draw that has not passed yet is kept rather than
        // dropped unanswered (the platform copies vertex bytes when a draw is
        // made, so the earlier fence covers this draw's reads as well).
        if (!device->CopiesStreamsAtDraw() && !IsBufferBusy(m_current)) {
            m_fences[m_current] = device->InsertFence();
            m_fenceGeneration = fcGraphicsDeviceXbox::GetOpenGeneration();
        }
    }
}
