// A frame's streamed vertices or indices in one buffer.
#include "platform/opengl/GlStreamBuffer.h"

namespace platform {

GlStreamBuffer::GlStreamBuffer(GLenum target, std::size_t capacity)
    : m_target(target), m_capacity(capacity > kAlignment ? capacity : kAlignment)
{
}

void GlStreamBuffer::Store(std::size_t capacity)
{
    glBufferData(m_target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    m_capacities[m_frame] = capacity;
    m_capacity = capacity > m_capacity ? capacity : m_capacity;
    ++m_stores;
}

std::size_t GlStreamBuffer::Append(const void* data, std::size_t bytes)
{
    GLuint& name = m_names[m_frame];
    if (name == 0) {
        glGenBuffers(1, &name);
    }
    glBindBuffer(m_target, name);
    const bool fresh = m_used == kFrameDone;
    std::size_t offset = fresh ? 0 : (m_used + kAlignment - 1) / kAlignment * kAlignment;
    const std::size_t capacity = m_capacities[m_frame];
    const bool fits = offset <= capacity && bytes <= capacity - offset;
    if (!fits) {
        // A frame that outgrows its buffer doubles it (more when one draw
        // needs it): it grows a few times at most, and later frames fit.
        // Past kLargest a full buffer gets new storage of its size instead,
        // so that a long run of draws without a frame's end stays bounded.
        std::size_t size = fresh && capacity < m_capacity ? m_capacity : capacity;
        if (!fresh || size < bytes) {
            if (size < kLargest || size < bytes) {
                size = size != 0 ? size * 2 : m_capacity;
                while (size < bytes) {
                    size *= 2;
                }
            }
        }
        Store(size);
        offset = 0;
    }
    glBufferSubData(m_target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    m_used = offset + bytes;
    return offset;
}

void GlStreamBuffer::EndFrame()
{
    if (m_used != kFrameDone) {
        m_frame = (m_frame + 1) % kFrames;
        m_used = kFrameDone;
    }
}

void GlStreamBuffer::Release()
{
    for (std::size_t f = 0; f < kFrames; ++f) {
        if (m_names[f] != 0) {
            glDeleteBuffers(1, &m_names[f]);
            m_names[f] = 0;
            m_capacities[f] = 0;
        }
    }
    m_used = kFrameDone;
}

} // namespace platform
