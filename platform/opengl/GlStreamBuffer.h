#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// One OpenGL buffer that a frame's draws stream their vertices or indices
// through. Each draw appends its bytes after the last and draws from that
// offset; the frame's first append orphans the buffer, so that the driver
// gives it fresh storage once a frame (the previous frame's draws may still
// read the old) rather than once a draw. A frame that outgrows the buffer
// orphans it into a larger one and goes on from its start.
class GlStreamBuffer {
public:
    // target: GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER; capacity: the
    // first storage's size in bytes.
    GlStreamBuffer(GLenum target, std::size_t capacity);
    GlStreamBuffer(const GlStreamBuffer&) = delete;
    GlStreamBuffer& operator=(const GlStreamBuffer&) = delete;

    // Copies the bytes in and returns their offset in the buffer, which is
    // left bound to its target (an index buffer to the bound vertex array).
    std::size_t Append(const void* data, std::size_t bytes);
    // The next append starts a new frame.
    void EndFrame() { m_used = kFrameDone; }
    // Deletes the buffer (the context must be current).
    void Release();

    // Storage given to the buffer so far: each may cost the driver an
    // allocation.
    std::uint64_t Stores() const { return m_stores; }
    std::size_t Capacity() const { return m_capacity; }

    // Every append starts at a multiple of this: any attribute's type may
    // be read at its offset.
    static constexpr std::size_t kAlignment = 16;
    static constexpr std::size_t kLargest = std::size_t{16} << 20;

private:
    void Store(std::size_t capacity);

    static constexpr std::size_t kFrameDone = ~std::size_t{0};
    GLenum m_target;
    GLuint m_name = 0;
    std::size_t m_capacity;
    std::size_t m_used = kFrameDone;
    std::uint64_t m_stores = 0;
};

} // namespace platform
