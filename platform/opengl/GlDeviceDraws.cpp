// Clears and draws: vertices decoded and sent, index lists kept.
#include "platform/opengl/GlDevice.h"

#include <cstring>

namespace platform {

namespace {

// Sizes are in bytes: floats take 4 per component, and a colour is four packed bytes. DrawVertices
// uses them to test that an element fits the stride and, divided by 4, as the component count.
std::uint32_t ElementSize(VertexElementType type)
{
    switch (type) {
    case VertexElementType::Float1: return 4;
    case VertexElementType::Float2: return 8;
    case VertexElementType::Float3: return 12;
    case VertexElementType::Float4: return 16;
    case VertexElementType::Colour: return 4;
    }
    return 0;
}

// Deletes the buffers of the entries unused for more than idleFrames frames.
template <typename BufferMap>
void DropIdleBuffers(BufferMap& entries, std::uint64_t presents, std::uint64_t idleFrames)
{
    // The count of presents is the clock, and last_used is stamped from it, so the unsigned
    // difference cannot wrap. With 60 idle frames, an entry used at present 100 survives through
    // 160 and goes at 161. A buffer name of 0, from an entry never filled, is ignored by
    // glDeleteBuffers.
    for (auto it = entries.begin(); it != entries.end();) {
        if (presents - it->second.last_used > idleFrames) {
            glDeleteBuffers(1, &it->second.buffer);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

// Builds one mask from the requested planes the target has, then clears them together. Depth and
// stencil requests are dropped without a depth storage, and stencil also needs the D24S8 format.
void GlDevice::Clear(std::uint32_t flags, std::uint32_t colour, float depth, std::uint32_t stencil)
{
    ++m_counters.writes;
    BindTarget(false);
    GLbitfield mask = 0;
    if (flags & kClearColour) {
        // glClear obeys the write masks, so each plane's mask is opened first; otherwise the state
        // of an earlier draw could block the clear.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as alpha, red, green, blue from the top byte: 0x80FF0000 clears to
        // red 1.0, green 0, blue 0 and alpha 128/255.
        glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
                     static_cast<float>(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    const bool hasDepth = m_targetDepth != 0;
    if ((flags & kClearDepth) && hasDepth) {
        glDepthMask(GL_TRUE);
        glClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kClearStencil) && hasDepth && m_storages[m_targetDepth].format == PixelFormat::D24S8) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0) {
        // Read after BindTarget, which sets the rectangle that clears are held to. The barrier has
        // to precede the clear, and the access is noted only afterwards so that the clear is not
        // tested against itself.
        const Rect cleared{m_boundScissor[0], m_boundScissor[1], m_boundScissor[2], m_boundScissor[3]};
        if ((mask & GL_COLOR_BUFFER_BIT) != 0 && NeedsBarrier(cleared, {}, false)) {
            Barrier();
        }
        // Skipping the raster leaves out just the GL call; the bookkeeping of pieces and accesses
        // goes on as if it had been made.
        if (!m_rasterSkipped) {
            glClear(mask);
        }
        OpenPiece();
        if ((mask & GL_COLOR_BUFFER_BIT) != 0) {
            NoteAccess(cleared, {});
        }
    }
}

// Keeps the pointer, not the data: the bytes are read at each draw, so they must stay valid until
// then. A null pointer unbinds the stream by zeroing its count and stride, and a stream number out
// of range is ignored.
void GlDevice::SetStreamSource(std::uint32_t stream, const void* data, std::uint32_t count, std::uint32_t stride)
{
    if (stream < kVertexStreams) {
        m_streams[stream] = Stream{static_cast<const std::uint8_t*>(data), data != nullptr ? count : 0,
                                   data != nullptr ? stride : 0};
    }
}

void GlDevice::RunPushBuffer(const std::uint16_t* indices, std::uint32_t count)
{
    DrawStreams(GL_TRIANGLE_STRIP, indices, count);
}

void GlDevice::DrawIndexedStreams(PrimitiveType type, const std::uint16_t* indices, std::uint32_t count)
{
    if (type == PrimitiveType::TriangleList) {
        // Leftover indices are cut before the range check and the kept-list lookup, so they can
        // neither reject the draw nor alter its key: 10 indices are drawn as 9.
        DrawStreams(GL_TRIANGLES, indices, count - count % 3);
        return;
    }
    // The null test is needed here because the expansion below reads the indices before
    // DrawStreams can check them.
    if (type != PrimitiveType::QuadList || indices == nullptr) {
        return;
    }
    // Quads become two triangles each, keeping their winding.
    const std::uint32_t quads = count / 4;
    // Nine indices give two quads and twelve entries, the ninth being dropped. The list is rebuilt
    // in the same member each time, so different quad lists can reach FindKeptIndices with one
    // address and length; its compare tells them apart.
    m_quadIndices.resize(static_cast<std::size_t>(quads) * 6);
    for (std::uint32_t q = 0; q < quads; ++q) {
        const std::uint16_t* v = indices + q * 4;
        const std::uint16_t order[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        std::memcpy(&m_quadIndices[static_cast<std::size_t>(q) * 6], order, sizeof(order));
    }
    DrawStreams(GL_TRIANGLES, m_quadIndices.data(), quads * 6);
}

// Checks the indices, decodes the vertices or finds them kept, prepares the GL state, sends what
// is not yet in a buffer and draws. Stream 0 sets the vertex count that indices are held to,
// whichever streams the inputs read. One index out of range drops the whole draw.
void GlDevice::DrawStreams(unsigned mode, const std::uint16_t* indices, std::uint32_t count)
{
    const std::uint32_t streamVertices = m_streams[0].data != nullptr ? m_streams[0].count : 0;
    if (indices == nullptr || count < 3 || streamVertices == 0) {
        return;
    }
    bool indicesKept = false;
    KeptIndices* kept = FindKeptIndices(indices, count, indicesKept);
    std::uint32_t highest = 0;
    if (indicesKept) {
        highest = kept->highest;
        // The kept highest index spares the scan, but the stream bound now may be shorter than at
        // the earlier draw, so it is still compared.
        if (highest >= streamVertices) {
            return;
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (indices[i] >= streamVertices) {
                return;
            }
            highest = indices[i] > highest ? indices[i] : highest;
        }
    }
    // Only the vertices up to the highest index are decoded and uploaded:
    // the draw reads no others.
    const std::uint32_t vertices = highest + 1;
    // Every input in use becomes four floats a vertex, decoded here from its
    // stream (the packed formats have no OpenGL equivalent). An input whose
    // stream is missing, short or too narrow reads (0, 0, 0, 1).
    struct Input {
        std::uint32_t type = 0;
        // Points at the attribute within vertex 0, its offset already added; null means the input
        // reads the default.
        const std::uint8_t* data = nullptr;
        std::uint32_t count = 0;
        std::uint32_t stride = 0;
    };
    std::uint32_t used[kVertexInputs];
    Input inputs[kVertexInputs];
    std::uint32_t usedCount = 0;
    for (std::uint32_t r = 0; r < kVertexInputs; ++r) {
        const VertexAttribute& a = m_format.inputs[r];
        const std::uint32_t size = AttributeSize(a.type);
        if (size == 0) {
            continue;
        }
        const Stream& st = a.stream < kVertexStreams ? m_streams[a.stream] : m_streams[0];
        Input& in = inputs[usedCount];
        in.type = a.type;
        // The offset is tested first so that the unsigned subtraction cannot wrap. With stride 12
        // and offset 8, a 4-byte attribute fits and an 8-byte one does not.
        if (st.data != nullptr && a.offset <= st.stride && size <= st.stride - a.offset) {
            in.data = st.data + a.offset;
            in.count = st.count;
            in.stride = st.stride;
        }
        // Inputs are packed without gaps, and this list leads back to their registers: registers
        // 0, 3 and 9 become positions 0, 1 and 2, giving 12 floats a vertex.
        used[usedCount++] = r;
    }
    if (usedCount == 0) {
        return;
    }
    const std::size_t perVertex = static_cast<std::size_t>(usedCount) * 4;
    // A large draw whose inputs all come from one stream may find its
    // vertices decoded already: the same bytes in the same layout.
    DecodedVertices* decoded = nullptr;
    bool decodedValid = false;
    const std::uint8_t* source = m_streams[0].data;
    const std::size_t sourceBytes = static_cast<std::size_t>(vertices) * m_streams[0].stride;
    // A stride of 0 is left out because no source bytes would remain to compare, and the empty
    // copy of a new entry would pass for a match.
    if (vertices >= kDecodedMinimum && m_streams[0].stride != 0 &&
        sourceBytes <= static_cast<std::size_t>(m_streams[0].count) * m_streams[0].stride) {
        std::uint64_t hash = 1469598103934665603ull;
        bool oneStream = true;
        for (std::uint32_t u = 0; u < usedCount; ++u) {
            const VertexAttribute& a = m_format.inputs[used[u]];
            // Only the bytes of stream 0 are copied and compared, so a change in another stream
            // would go unnoticed; such draws are decoded every time.
            oneStream = oneStream && inputs[u].data != nullptr && a.stream == 0;
            for (std::uint64_t word : {std::uint64_t{used[u]}, std::uint64_t{a.type}, std::uint64_t{a.offset}}) {
                // Multiplying after each word makes the order count, so the same values spread
                // differently over registers, types and offsets give another hash.
                hash = (hash ^ word) * 1099511628211ull;
            }
        }
        if (oneStream) {
            const DecodedKey key{source, m_streams[0].stride, vertices, hash};
            auto found = m_decoded.find(key);
            // When the map is full and the key is new, decoded stays null and the vertices go
            // through the frame's stream buffer instead.
            if (found == m_decoded.end() && m_decoded.size() < kDecodedMaximum) {
                found = m_decoded.emplace(key, DecodedVertices{}).first;
                glGenBuffers(1, &found->second.buffer);
            }
            if (found != m_decoded.end()) {
                decoded = &found->second;
                decoded->last_used = m_presents;
                // The key holds only an address, and the caller may have rewritten the memory
                // behind it, so the bytes decide. A new entry has an empty copy and fails on size.
                decodedValid = decoded->source.size() == sourceBytes &&
                               std::memcmp(decoded->source.data(), source, sourceBytes) == 0;
            }
        }
    }
    // When the kept vertices match, m_streamFloats still holds some earlier draw's data and must
    // not be sent; the uploads below run only after this decoding.
    if (!decodedValid) {
        m_streamFloats.resize(perVertex * vertices);
        for (std::uint32_t v = 0; v < vertices; ++v) {
            // With three inputs in use a vertex takes 12 floats, so vertex 5 starts at float 60.
            float* out = &m_streamFloats[v * perVertex];
            for (std::uint32_t u = 0; u < usedCount; ++u, out += 4) {
                const Input& in = inputs[u];
                if (in.data == nullptr || v >= in.count) {
                    out[0] = out[1] = out[2] = 0.0f;
                    out[3] = 1.0f;
                    continue;
                }
                DecodeAttribute(in.type, in.data + static_cast<std::size_t>(v) * in.stride, out);
            }
        }
    }
    // This has to come before the attribute and index bindings, which are recorded in the vertex
    // array it binds. If it fails, the kept entries have not been marked as filled, so a later
    // draw still sends them.
    if (!PrepareDraw()) {
        return;
    }
    std::size_t vertexOffset = 0;
    if (decoded != nullptr) {
        glBindBuffer(GL_ARRAY_BUFFER, decoded->buffer);
        if (!decodedValid) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_streamFloats.size() * sizeof(float)),
                         m_streamFloats.data(), GL_STATIC_DRAW);
            // The source copy is replaced together with the buffer's contents; were only one
            // updated, a later match would draw the wrong vertices.
            decoded->source.assign(source, source + sourceBytes);
            m_counters.vertex_bytes += m_streamFloats.size() * sizeof(float);
            ++m_keptStores;
        }
    } else {
        vertexOffset = m_vertexStream.Append(m_streamFloats.data(), m_streamFloats.size() * sizeof(float));
        m_counters.vertex_bytes += m_streamFloats.size() * sizeof(float);
    }
    // Draws share one vertex array, so inputs enabled by an earlier draw would otherwise stay on
    // and read through its old pointers.
    for (GLuint input = 0; input < kVertexInputs; ++input) {
        glDisableVertexAttribArray(input);
    }
    const GLsizei stride = static_cast<GLsizei>(perVertex * sizeof(float));
    for (std::uint32_t u = 0; u < usedCount; ++u) {
        glEnableVertexAttribArray(used[u]);
        // The pointer takes the buffer bound to GL_ARRAY_BUFFER at this call. With three inputs
        // the stride is 48 bytes and the third input starts 32 bytes into the vertex.
        glVertexAttribPointer(used[u], 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(vertexOffset + u * 4 * sizeof(float)));
    }
    std::size_t indexOffset = 0;
    if (kept != nullptr) {
        // The buffer is made only once a draw gets this far, so a list whose draws are rejected
        // never owns one.
        if (kept->buffer == 0) {
            glGenBuffers(1, &kept->buffer);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kept->buffer);
        if (!indicesKept) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(std::uint16_t)), indices,
                         GL_STATIC_DRAW);
            // The copy and its highest index are stored with the upload, after the scan has
            // passed, because a later match trusts both without scanning.
            kept->indices.assign(indices, indices + count);
            kept->highest = highest;
            m_counters.index_bytes += count * sizeof(std::uint16_t);
            ++m_keptStores;
        }
    } else {
        indexOffset = m_indexStream.Append(indices, count * sizeof(std::uint16_t));
        m_counters.index_bytes += count * sizeof(std::uint16_t);
    }
    if (!m_rasterSkipped) {
        // With an element buffer bound, the last argument is a byte offset into it: 0 for a kept
        // list, the place of the appended data otherwise.
        glDrawElements(static_cast<GLenum>(mode), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(indexOffset));
    }
    ++m_counters.draws;
    ++m_counters.writes;
    // Counts the vertices up to the highest index rather than the indices: a quad of six indices
    // over vertices 0 to 3 adds 4.
    m_counters.vertices += vertices;
}

// Draws vertices straight from the caller's memory, sent as they are and described to GL by the
// layout instead of being decoded. Quads are expanded first, since the core profile has no quad
// modes. Nothing is kept between calls.
void GlDevice::DrawVertices(PrimitiveType type, const void* data, std::uint32_t count, const VertexLayout& layout)
{
    if (data == nullptr || count == 0 || layout.stride == 0 || layout.count > VertexLayout::kMaxElements) {
        return;
    }
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    GLenum mode = GL_TRIANGLES;
    std::uint32_t drawn = count;
    switch (type) {
    case PrimitiveType::PointList: mode = GL_POINTS; break;
    case PrimitiveType::LineList: mode = GL_LINES; break;
    case PrimitiveType::LineStrip: mode = GL_LINE_STRIP; break;
    case PrimitiveType::TriangleList: mode = GL_TRIANGLES; break;
    case PrimitiveType::TriangleStrip: mode = GL_TRIANGLE_STRIP; break;
    case PrimitiveType::TriangleFan: mode = GL_TRIANGLE_FAN; break;
    case PrimitiveType::QuadList:
    case PrimitiveType::QuadStrip: {
        // Quads become two triangles each, keeping their winding.
        const bool strip = type == PrimitiveType::QuadStrip;
        // A strip adds a quad for every two vertices after the first two: 6 give 2 quads, 5 give
        // 1. The test for 4 also keeps count - 2 from wrapping.
        const std::uint32_t quads = strip ? (count >= 4 ? (count - 2) / 2 : 0) : count / 4;
        m_expanded.resize(static_cast<std::size_t>(quads) * 6 * layout.stride);
        std::uint8_t* out = m_expanded.data();
        for (std::uint32_t q = 0; q < quads; ++q) {
            std::uint32_t v[4];
            if (strip) {
                const std::uint32_t b = q * 2;
                v[0] = b;
                // Strip vertices zigzag between two edges, so the last two are swapped to go round
                // the quad: the second quad is 2, 3, 5, 4, drawn as triangles 2, 3, 5 and 2, 5, 4.
                v[1] = b + 1;
                v[2] = b + 3;
                v[3] = b + 2;
            } else {
                for (std::uint32_t k = 0; k < 4; ++k) {
                    v[k] = q * 4 + k;
                }
            }
            const std::uint32_t order[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
            for (std::uint32_t k = 0; k < 6; ++k) {
                std::memcpy(out, bytes + static_cast<std::size_t>(order[k]) * layout.stride, layout.stride);
                out += layout.stride;
            }
        }
        bytes = m_expanded.data();
        drawn = quads * 6;
        break;
    }
    }
    if (drawn == 0) {
        return;
    }
    if (!PrepareDraw()) {
        return;
    }
    const std::size_t base = m_vertexStream.Append(bytes, static_cast<std::size_t>(drawn) * layout.stride);
    m_counters.vertex_bytes += static_cast<std::uint64_t>(drawn) * layout.stride;
    for (GLuint input = 0; input < kVertexInputs; ++input) {
        glDisableVertexAttribArray(input);
    }
    for (std::uint32_t e = 0; e < layout.count; ++e) {
        const VertexElement& element = layout.elements[e];
        // An element reaching past the stride would read into the next vertex, so it is left
        // disabled. A Float3 at offset 12 just fits a stride of 24.
        if (element.input >= 8 || element.offset + ElementSize(element.type) > layout.stride) {
            continue;
        }
        const void* offset = reinterpret_cast<const void*>(base + element.offset);
        glEnableVertexAttribArray(element.input);
        if (element.type == VertexElementType::Colour) {
            // GL_BGRA matches a colour stored as blue, green, red, alpha bytes, and GL accepts
            // that order only for normalized data.
            glVertexAttribPointer(element.input, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE,
                                  static_cast<GLsizei>(layout.stride), offset);
        } else {
            const GLint size = static_cast<GLint>(ElementSize(element.type) / 4);
            glVertexAttribPointer(element.input, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(layout.stride),
                                  offset);
        }
    }
    if (!m_rasterSkipped) {
        // Starts at vertex 0 because the attribute pointers already include the base of the
        // appended data.
        glDrawArrays(mode, 0, static_cast<GLsizei>(drawn));
    }
    ++m_counters.draws;
    ++m_counters.writes;
    m_counters.vertices += drawn;
}

// Finds or creates the entry for this address and length, and only compares: filling an unmatched
// entry is left to DrawStreams, once the indices have been checked and the draw prepared. The
// pointer stays good while other entries are added, but not once DropIdleDecoded erases its entry.
GlDevice::KeptIndices* GlDevice::FindKeptIndices(const std::uint16_t* indices, std::uint32_t count, bool& matched)
{
    matched = false;
    if (count < kKeptIndicesMinimum) {
        return nullptr;
    }
    const auto key = std::make_pair(indices, count);
    auto found = m_keptIndices.find(key);
    if (found == m_keptIndices.end()) {
        // A full map turns new lists away rather than evicting one; room returns when idle entries
        // are dropped.
        if (m_keptIndices.size() >= kKeptIndicesMaximum) {
            return nullptr;
        }
        found = m_keptIndices.emplace(key, KeptIndices{}).first;
    }
    KeptIndices& kept = found->second;
    kept.last_used = m_presents;
    // The size test comes first so that the compare stays within the copy, which is empty until
    // the entry is first filled.
    matched = kept.indices.size() == count &&
              std::memcmp(kept.indices.data(), indices, count * sizeof(std::uint16_t)) == 0;
    return &kept;
}

// Erases entries from both maps, so it must not run while a draw still holds a pointer into
// either.
void GlDevice::DropIdleDecoded()
{
    DropIdleBuffers(m_keptIndices, m_presents, kDecodedIdleFrames);
    DropIdleBuffers(m_decoded, m_presents, kDecodedIdleFrames);
}

} // namespace platform
