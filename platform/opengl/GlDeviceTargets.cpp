// The render target, its framebuffer, viewport and scissor.
#include "platform/opengl/GlDevice.h"

#include <algorithm>
#include <cstring>

namespace platform {

// Records the target without any GL call; BindTarget sends it later. The handle's kind, region and
// rectangle are copied and a surface's storage gets a reference of its own, so the caller may
// release the handle while it is still the target. An unknown colour handle, or a texture's,
// leaves both the colour and the depth target as they were.
void GlDevice::SetRenderTarget(SurfaceHandle colour, SurfaceHandle depth)
{
    const Handle* h = FindHandle(colour);
    if (h == nullptr || h->kind == Kind::Texture) {
        return;
    }
    Handle next(h->kind, h->storage);
    next.region = h->region;
    next.rect = h->rect;
    // The new reference is taken before the old one is dropped. Setting the same surface again
    // when the target holds its last reference goes 1, 2, 1; the other order would reach 0 and
    // delete the texture about to be used. The depth storage below follows the same order.
    if (next.kind == Kind::Surface) {
        AddReference(next.storage);
    }
    if (m_target.kind == Kind::Surface) {
        DropReference(m_target.storage);
    }
    m_target = next;
    // An unknown depth handle resolves to 0, which means no depth target; the reference calls
    // ignore 0.
    const std::uint32_t depthStorage = Resolve(depth);
    AddReference(depthStorage);
    DropReference(m_targetDepth);
    m_targetDepth = depthStorage;
}

SurfaceHandle GlDevice::GetRenderTarget()
{
    if (m_target.kind == Kind::BackBuffer) {
        return m_backHandle;
    }
    if (m_target.kind == Kind::FrontBuffer) {
        return m_frontHandle;
    }
    // The new handle owns this reference, and ReleaseSurface gives it back. Each call makes
    // another handle, so each needs its own release.
    AddReference(m_target.storage);
    return NewHandle(Kind::Surface, m_target.storage, m_target.region, m_target.rect);
}

SurfaceHandle GlDevice::GetDepthStencilSurface()
{
    if (m_targetDepth == 0) {
        return 0;
    }
    if (m_targetDepth == m_depthStorage) {
        return m_depthHandle;
    }
    AddReference(m_targetDepth);
    return NewHandle(Kind::Surface, m_targetDepth);
}

// Framebuffers are kept per pair of storages, with 0 for a missing half, until DropReference
// deletes either storage. A cached one is returned without being bound, but a new one is left
// bound.
GLuint GlDevice::FramebufferOf(std::uint32_t colour, std::uint32_t depth)
{
    const auto key = std::make_pair(colour, depth);
    auto it = m_framebuffers.find(key);
    if (it != m_framebuffers.end()) {
        return it->second;
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Bound only to be built: the next target bind sends its own. The change
    // of framebuffer hands the open piece of work over.
    m_boundFramebuffer = 0xFFFFFFFFu;
    ClosePiece();
    if (colour != 0) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_storages[colour].texture, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    } else {
        // A framebuffer starts out drawing to and reading from colour attachment 0. With depth
        // alone nothing is attached there, and OpenGL 3.3 would call it incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    if (depth != 0) {
        const GLenum attachment =
            m_storages[depth].format == PixelFormat::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, m_storages[depth].texture, 0);
    }
    m_framebuffers[key] = fbo;
    return fbo;
}

// Brings GL into line with the recorded target, viewport, scissor and depth range, sending only
// what differs from the last values sent. With forDraw false the scissor from SetScissor is left
// out, but a region's edges still hold.
void GlDevice::BindTarget(bool forDraw)
{
    // The buffers are looked up at each bind, so a change in m_buffers is followed without setting
    // the target again.
    std::uint32_t colour = m_target.kind == Kind::BackBuffer    ? m_buffers[0]
                           : m_target.kind == Kind::FrontBuffer ? m_buffers[1]
                                                                : m_target.storage;
    std::uint32_t depth = m_targetDepth;
    // A depth buffer smaller than the colour target cannot be attached.
    if (depth != 0 && (m_storages[depth].width < m_storages[colour].width ||
                       m_storages[depth].height < m_storages[colour].height)) {
        depth = 0;
    }
    const GLuint fbo = FramebufferOf(colour, depth);
    // A framebuffer just built also passes this test, because FramebufferOf has reset
    // m_boundFramebuffer.
    if (fbo != m_boundFramebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        m_boundFramebuffer = fbo;
        ++m_counters.target_changes;
        ++m_counters.scenes;
        m_sceneWrites.clear();
        m_sceneReads.clear();
        ClosePiece();
    }
    m_boundColour = colour;
    m_boundDepth = depth;
    // A region's viewport and scissor sit at its origin in the storage, and
    // nothing reaches beyond its edges.
    const Rect area = RectOf(m_target, colour);
    const std::int32_t viewport[4] = {m_viewport[0] + (m_target.region ? area.x : 0),
                                      m_viewport[1] + (m_target.region ? area.y : 0), m_viewport[2], m_viewport[3]};
    if (std::memcmp(m_boundViewport, viewport, sizeof(viewport)) != 0) {
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        std::memcpy(m_boundViewport, viewport, sizeof(viewport));
    }
    // The edges are worked out in 64 bits: a scissor at x 10 with the greatest width, 2147483647,
    // would overflow 32.
    std::int64_t x0 = viewport[0];
    std::int64_t y0 = viewport[1];
    std::int64_t x1 = std::int64_t{viewport[0]} + viewport[2];
    std::int64_t y1 = std::int64_t{viewport[1]} + viewport[3];
    if (forDraw && m_scissorOn) {
        const std::int64_t sx = std::int64_t{m_scissor[0]} + (m_target.region ? area.x : 0);
        const std::int64_t sy = std::int64_t{m_scissor[1]} + (m_target.region ? area.y : 0);
        x0 = std::max<std::int64_t>(x0, sx);
        y0 = std::max<std::int64_t>(y0, sy);
        x1 = std::min<std::int64_t>(x1, sx + m_scissor[2]);
        y1 = std::min<std::int64_t>(y1, sy + m_scissor[3]);
    }
    if (m_target.region) {
        x0 = std::max<std::int64_t>(x0, area.x);
        y0 = std::max<std::int64_t>(y0, area.y);
        x1 = std::min<std::int64_t>(x1, std::int64_t{area.x} + area.w);
        y1 = std::min<std::int64_t>(y1, std::int64_t{area.y} + area.h);
    }
    std::int32_t scissor[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    if ((forDraw && m_scissorOn) || m_target.region) {
        scissor[0] = static_cast<std::int32_t>(x0);
        scissor[1] = static_cast<std::int32_t>(y0);
        // Rectangles that don't meet give a negative size, such as 150 - 200 = -50, which
        // glScissor rejects. Zero lets no pixel through.
        scissor[2] = static_cast<std::int32_t>(std::max<std::int64_t>(0, x1 - x0));
        scissor[3] = static_cast<std::int32_t>(std::max<std::int64_t>(0, y1 - y0));
    }
    if (std::memcmp(m_boundScissor, scissor, sizeof(scissor)) != 0) {
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        std::memcpy(m_boundScissor, scissor, sizeof(scissor));
    }
    if (m_boundDepthRange[0] != m_depthRange[0] || m_boundDepthRange[1] != m_depthRange[1]) {
        glDepthRange(m_depthRange[0], m_depthRange[1]);
        m_boundDepthRange[0] = m_depthRange[0];
        m_boundDepthRange[1] = m_depthRange[1];
    }
}

void GlDevice::SetViewport(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, float minZ,
                           float maxZ)
{
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = static_cast<std::int32_t>(width);
    m_viewport[3] = static_cast<std::int32_t>(height);
    m_depthRange[0] = minZ;
    m_depthRange[1] = maxZ;
}

void GlDevice::SetScissor(bool enable, std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height)
{
    m_scissorOn = enable;
    m_scissor[0] = x;
    m_scissor[1] = y;
    // Without the limit a width of 0xFFFFFFFF would turn into -1 in the cast.
    m_scissor[2] = static_cast<std::int32_t>(std::min<std::uint32_t>(width, 0x7FFFFFFFu));
    m_scissor[3] = static_cast<std::int32_t>(std::min<std::uint32_t>(height, 0x7FFFFFFFu));
}

void GlDevice::SetScreenSpaceOffset(float x, float y)
{
    m_offset[0] = x;
    m_offset[1] = y;
}

} // namespace platform
