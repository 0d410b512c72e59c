/*
 * Remembers which vertex data each device stream shows and sends a stream source only when that
 * changes. Unbinding goes through Bind with null, so the table and the device change together,
 * while Forget clears the table alone. Bindings are compared by the address of the fsVertices
 * object, not by its contents.
 */
#include "graphics/xbox/renderer/fcStreamCache.h"

#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/resources/fsVertices.h"

fcStreamCache& fcStreamCache::Get()
{
    static fcStreamCache s_cache;
    return s_cache;
}

bool fcStreamCache::Bind(u32 stream, const fsVertices* vertices)
{
    // A stream out of range is counted as a skipped change, like a repeat, and leaves the table
    // untouched.
    if (stream >= platform::kVertexStreams || m_bound[stream] == vertices) {
        RenderStateCache::Instance().CountChange(false);
        return false;
    }
    RenderStateCache::Instance().CountChange(true);
    m_bound[stream] = vertices;
    if (platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice()) {
        if (vertices != nullptr) {
            device->SetStreamSource(stream, vertices->bytes, vertices->count, vertices->stride);
        } else {
            device->SetStreamSource(stream, nullptr, 0, 0);
        }
    }
    return true;
}

void fcStreamCache::Unbind(u32 stream)
{
    if (stream < platform::kVertexStreams && m_bound[stream] != nullptr) {
        Bind(stream, nullptr);
    }
}

bool fcStreamCache::UnbindAll(const fsVertices* vertices)
{
    bool any = false;
    // Empty streams hold null too, so a null argument would match them and cause a fence wait for
    // nothing.
    if (vertices == nullptr) {
        return false;
    }
    for (u32 s = 0; s < platform::kVertexStreams; ++s) {
        if (m_bound[s] == vertices) {
            Bind(s, nullptr);
            any = true;
        }
    }
    if (any) {
        // The processor may still read the buffer: wait until it is done
        // (a device that copied the bytes when it drew has read them).
        platform::GraphicsDevice* device = RenderStateCache::Instance().GetDevice();
        if (device != nullptr && !device->CopiesStreamsAtDraw()) {
            device->BlockOnFence(device->InsertFence());
        }
    }
    return any;
}

void fcStreamCache::Forget()
{
    for (const fsVertices*& b : m_bound) {
        b = nullptr;
    }
}
