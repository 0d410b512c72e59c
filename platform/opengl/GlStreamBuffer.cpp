// A frame's streamed vertices or indices in one buffer.
#include "platform/opengl/GlStreamBuffer.h"

namespace platform {

GlStreamBuffer::GlStreamBuffer(GLenum target, std::size_t capacity)
    : m_target(target), m_capacity(capacity > kAlignment ? capacity : kAlignment)
{
}

void GlStreamBuffer::Store(std::size_t capacity)
{
    // Same size and use as before: the driver may hand the old storage to
    // the draws that still read it and give this buffer new storage.
    glBufferData(m_target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    m_capacity = capacity;
    m_used = 0;
    ++m_stores;
}

std::size_t GlStreamBuffer::Append(const void* data, std::size_t bytes)
{
    if (m_name == 0) {
        glGenBuffers(1, &m_name);
    }
    glBindBuffer(m_target, m_name);
    const bool fresh = m_used == kFrameDone;
    std::size_t offset = fresh ? 0 : (m_used + kAlignment - 1) / kAlignment * kAlignment;
    const bool fits = offset <= m_capacity && bytes <= m_capacity - offset;
    if (fresh || !fits) {
        // A frame that outgrows the buffer doubles it (more when one draw
        // needs it): it grows a few times at most, and later frames fit.
        // Past kLargest a full buffer is orphaned at its size instead, so
        // that a long run of draws without a frame's end stays bounded.
        std::size_t size = m_capacity;
        if (!fits && (size < kLargest || size < bytes)) {
            size *= 2;
            while (size < bytes) {
                size *= 2;
            }
        }
        Store(size);
        offset = 0;
    }
    glBufferSubData(m_target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    m_used = offset + bytes;
    return offset;
}

void GlStreamBuffer::Release()
{
    if (m_name != 0) {
        glDeleteBuffers(1, &m_name);
        m_name = 0;
    }
    m_used = kFrameDone;
}

} // namespace platform
