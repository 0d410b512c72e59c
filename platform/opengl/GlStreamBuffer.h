#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// The OpenGL buffers that a frame's draws stream their vertices or indices
// through. Each draw appends its bytes after the last and draws from that
// offset. Frames take turns over a few buffers, so that a frame writes into
// storage the renderer finished reading frames ago and the driver neither
// waits nor allocates: storage is given only to a buffer first used, or one
// that a frame outgrows (it grows into a larger one and goes on from its
// start).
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
    // The next append starts a new frame, in the next buffer.
    void EndFrame();
    // Deletes the buffers (the context must be current).
    void Release();

    // Storage given to the buffers so far: each may cost the driver an
    // allocation.
    std::uint64_t Stores() const { return m_stores; }

    // Frames that take turns: one drawn, the ones the renderer may still
    // be reading.
    static constexpr std::size_t kFrames = 3;
    // Every append starts at a multiple of this: any attribute's type may
    // be read at its offset.
    static constexpr std::size_t kAlignment = 16;
    static constexpr std::size_t kLargest = std::size_t{16} << 20;

private:
    void Store(std::size_t capacity);

    static constexpr std::size_t kFrameDone = ~std::size_t{0};
    GLenum m_target;
    GLuint m_names[kFrames] = {};
    std::size_t m_capacities[kFrames] = {};
    // The size each buffer is given: the largest a frame has needed.
    std::size_t m_capacity;
    std::size_t m_frame = 0;
    std::size_t m_used = kFrameDone;
    std::uint64_t m_stores = 0;
};

} // namespace platform
