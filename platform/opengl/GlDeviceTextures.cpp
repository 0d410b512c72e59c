// The device's storages, the handles that name them, and their texels.
#include "platform/opengl/GlDevice.h"

#include "platform/opengl/GlDeviceInternal.h"

#include <cstring>

namespace platform {

// Returns the new storage's index in m_storages, or 0 on failure, so slot 0 must be taken before
// the first call. The storage starts with one reference, which belongs to the caller and normally
// passes to a handle.
std::uint32_t GlDevice::NewStorage(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                  const void* const* levelTexels, std::uint32_t levels)
{
    const GlFormat gl = GlFormatOf(format);
    if (gl.internal == 0 || width == 0 || height == 0 || width > 4096 || height > 4096 || levels == 0) {
        return 0;
    }
    // No level below 1 x 1.
    std::uint32_t most = 1;
    // Counts the levels down to 1 x 1. The OR has the same top bit as the larger side: 256 x 64
    // gives 320, which needs nine shifts to reach 0, so nine levels from 256 to 1.
    while (((width | height) >> most) != 0) {
        ++most;
    }
    // Too many levels are cut down, not refused, and a depth format gets one whatever was asked.
    if (levels > most || IsDepthFormat(format)) {
        levels = IsDepthFormat(format) ? 1 : most;
    }
    Storage storage;
    storage.width = width;
    storage.height = height;
    storage.format = format;
    storage.levels = levels;
    storage.references = 1;
    glGenTextures(1, &storage.texture);
    glBindTexture(GL_TEXTURE_2D, storage.texture);
    std::vector<std::uint8_t> zeros;
    std::uint64_t bytes = 0;
    for (std::uint32_t l = 0; l < levels; ++l) {
        // The shorter side reaches 0 first and is held at 1: level 7 of 256 x 64 is 2 x 1.
        const std::uint32_t w = width >> l != 0 ? width >> l : 1;
        const std::uint32_t h = height >> l != 0 ? height >> l : 1;
        const void* texels = levelTexels != nullptr ? levelTexels[l] : nullptr;
        // A missing level is uploaded as zeros, since glTexImage2D given a null pointer would
        // leave its texels undefined.
        if (texels == nullptr) {
            zeros.assign(static_cast<std::size_t>(w) * h * BytesPerPixel(format), 0);
            texels = zeros.data();
        }
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), gl.internal, static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, gl.format, gl.type, texels);
        bytes += static_cast<std::uint64_t>(w) * h * BytesPerPixel(format);
    }
    // The default maximum level is 1000. A shorter chain would count as incomplete under a
    // mipmapping filter unless the limit is set to the last level present.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (format == PixelFormat::LinearL8) {
        // One channel, read as grey with full alpha.
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // A failed allocation shows up here, before the table or the byte counter has changed, so
    // deleting the texture is all the undoing needed.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &storage.texture);
        return 0;
    }
    m_counters.texel_bytes += bytes;
    m_storages.push_back(std::move(storage));
    return static_cast<std::uint32_t>(m_storages.size() - 1);
}

void GlDevice::AddReference(std::uint32_t storage)
{
    if (storage != 0 && storage < m_storages.size()) {
        ++m_storages[storage].references;
    }
}

// The last reference takes the texture with it, and every cached framebuffer that has the storage
// as colour or depth. The slot is emptied but not removed, because the other storages are known by
// their index and must not shift.
void GlDevice::DropReference(std::uint32_t storage)
{
    if (storage == 0 || storage >= m_storages.size() || m_storages[storage].references == 0) {
        return;
    }
    Storage& s = m_storages[storage];
    if (--s.references != 0) {
        return;
    }
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
        if (it->first.first == storage || it->first.second == storage) {
            // GL may give a deleted framebuffer's name to the next one made. Forgetting the name
            // here keeps BindTarget from taking the new framebuffer for the one already bound.
            if (it->second == m_boundFramebuffer) {
                m_boundFramebuffer = 0xFFFFFFFFu;
            }
            glDeleteFramebuffers(1, &it->second);
            it = m_framebuffers.erase(it);
        } else {
            ++it;
        }
    }
    glDeleteTextures(1, &s.texture);
    s = Storage{};
}

// Takes no reference itself. The caller hands one over, either the first from NewStorage or one
// just added, and the release of the handle drops it.
std::uint32_t GlDevice::NewHandle(Kind kind, std::uint32_t storage, bool region, Rect rect)
{
    const std::uint32_t handle = m_nextHandle++;
    Handle& made = m_handles[handle];
    made = Handle{kind, storage};
    made.region = region;
    made.rect = rect;
    return handle;
}

// The pointer leads into the table itself, so it must not be used once that handle is erased.
const GlDevice::Handle* GlDevice::FindHandle(std::uint32_t handle) const
{
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : &it->second;
}

// Back and front buffer handles go by their role, so the same handle can give another storage
// after m_buffers changes. An unknown handle gives 0.
std::uint32_t GlDevice::Resolve(std::uint32_t handle) const
{
    const Handle* h = FindHandle(handle);
    if (h == nullptr) {
        return 0;
    }
    switch (h->kind) {
    case Kind::BackBuffer: return m_buffers[0];
    case Kind::FrontBuffer: return m_buffers[1];
    default: return h->storage;
    }
}

TextureHandle GlDevice::CreateTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                      const void* texels)
{
    const std::uint32_t storage = NewStorage(width, height, format, texels);
    return storage == 0 ? 0 : NewHandle(Kind::Texture, storage);
}

TextureHandle GlDevice::CreateMippedTexture(std::uint32_t width, std::uint32_t height, PixelFormat format,
                                            std::uint32_t levels, const void* const* levelTexels)
{
    if (levels == 0 || levelTexels == nullptr) {
        return 0;
    }
    const std::uint32_t storage = NewStorage(width, height, format, levelTexels, levels);
    return storage == 0 ? 0 : NewHandle(Kind::Texture, storage);
}

// For the back or front buffer the storage is settled now: the texture stays on it even if
// m_buffers later changes. A nonzero storage also proves that the handle exists, so the second
// lookup cannot give null.
TextureHandle GlDevice::CreateTextureOver(SurfaceHandle surface)
{
    const std::uint32_t storage = Resolve(surface);
    if (storage == 0) {
        return 0;
    }
    // Over a region's surface, the texture is that region.
    const Handle* over = FindHandle(surface);
    AddReference(storage);
    return NewHandle(Kind::Texture, storage, over->region, over->rect);
}

// Makes a texture that shares the parent's storage under a reference of its own, so the parent may
// be released first. The position counts from the parent's corner, which lets regions nest: x 16
// inside a region at x 64 is stored as 80.
TextureHandle GlDevice::CreateTextureRegion(TextureHandle parent, std::uint32_t x, std::uint32_t y,
                                            std::uint32_t width, std::uint32_t height)
{
    const Handle* h = FindHandle(parent);
    if (h == nullptr || h->kind != Kind::Texture || IsDepthFormat(m_storages[h->storage].format)) {
        return 0;
    }
    const Rect within = RectOf(*h, h->storage);
    // The sums are taken in 64 bits, as x 0xFFFFFFFF plus a width of 1 would wrap to 0 and pass.
    if (width == 0 || height == 0 || std::uint64_t{x} + width > static_cast<std::uint64_t>(within.w) ||
        std::uint64_t{y} + height > static_cast<std::uint64_t>(within.h)) {
        return 0;
    }
    AddReference(h->storage);
    return NewHandle(Kind::Texture, h->storage, true,
                     Rect{within.x + static_cast<std::int32_t>(x), within.y + static_cast<std::int32_t>(y),
                          static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
}

// The storage is passed in separately because a back or front buffer's current one comes from
// Resolve, not from the handle.
GlDevice::Rect GlDevice::RectOf(const Handle& handle, std::uint32_t storage) const
{
    if (handle.region) {
        return handle.rect;
    }
    if (storage == 0 || storage >= m_storages.size()) {
        return Rect{};
    }
    return Rect{0, 0, static_cast<std::int32_t>(m_storages[storage].width),
                static_cast<std::int32_t>(m_storages[storage].height)};
}

void GlDevice::ReleaseTexture(TextureHandle texture)
{
    auto it = m_handles.find(texture);
    if (it == m_handles.end() || it->second.kind != Kind::Texture) {
        return;
    }
    // Read before the erase, which destroys the handle. The stage slots that name it are cleared
    // as well, while the texels live on as long as a surface, a region or the render target holds
    // a reference.
    const std::uint32_t storage = it->second.storage;
    m_handles.erase(it);
    for (TextureHandle& bound : m_stageTextures) {
        if (bound == texture) {
            bound = 0;
        }
    }
    DropReference(storage);
}

SurfaceHandle GlDevice::GetTextureSurface(TextureHandle texture)
{
    const Handle* h = FindHandle(texture);
    if (h == nullptr || h->kind != Kind::Texture) {
        return 0;
    }
    AddReference(h->storage);
    return NewHandle(Kind::Surface, h->storage, h->region, h->rect);
}

void GlDevice::ReleaseSurface(SurfaceHandle surface)
{
    auto it = m_handles.find(surface);
    // The kind test keeps the back and front buffer handles from being released. The device's own
    // depth handle is an ordinary surface and needs its own test.
    if (it == m_handles.end() || it->second.kind != Kind::Surface || surface == m_depthHandle) {
        return;
    }
    const std::uint32_t storage = it->second.storage;
    m_handles.erase(it);
    DropReference(storage);
}

// Reports a region's own size, not its storage's. The outputs are left untouched when it returns
// false.
bool GlDevice::DescribeSurface(SurfaceHandle surface, std::uint32_t& width, std::uint32_t& height,
                               PixelFormat& format)
{
    const std::uint32_t storage = Resolve(surface);
    if (storage == 0) {
        return false;
    }
    const Rect rect = RectOf(*FindHandle(surface), storage);
    width = static_cast<std::uint32_t>(rect.w);
    height = static_cast<std::uint32_t>(rect.h);
    format = m_storages[storage].format;
    return true;
}

// Hands out a copy of level 0 in memory, and the changes reach the texture only in UnlockTexture.
// The pointer is good until the unlock or another lock of the same texture. Read-only still
// fetches the texels; it only stops them being written back.
std::uint8_t* GlDevice::LockTexture(TextureHandle texture, std::uint32_t flags, std::uint32_t& pitch)
{
    const Handle* h = FindHandle(texture);
    if (h == nullptr || h->kind != Kind::Texture) {
        return nullptr;
    }
    if (h->region) {
        // The whole storage is fetched and the rectangle's rows kept.
        Handle& r = m_handles[texture];
        // A region's copy is kept in its handle, not in the storage, so two regions of one storage
        // can be locked at once.
        const Storage& s = m_storages[r.storage];
        const GlFormat gl = GlFormatOf(s.format);
        const std::uint32_t bytes = BytesPerPixel(s.format);
        // glGetTexImage can only fetch a complete level, hence the buffer for the full storage.
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(s.width) * bytes * s.height, 0);
        if (Named(r.storage)) {
            FinishPieces(m_piecesStarted);
        }
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glGetTexImage(GL_TEXTURE_2D, 0, gl.format, gl.type, whole.data());
        ++m_counters.waits;
        glBindTexture(GL_TEXTURE_2D, 0);
        pitch = static_cast<std::uint32_t>(r.rect.w) * bytes;
        r.locked.assign(static_cast<std::size_t>(pitch) * static_cast<std::uint32_t>(r.rect.h), 0);
        for (std::int32_t row = 0; row < r.rect.h; ++row) {
            // Source rows are as long as the storage, the kept rows only as long as the region. At
            // four bytes a texel in a storage 256 wide, a region at (16, 8) starts at (8 * 256 +
            // 16) * 4 = 8256.
            std::memcpy(r.locked.data() + static_cast<std::size_t>(row) * pitch,
                        whole.data() + (static_cast<std::size_t>(r.rect.y + row) * s.width + r.rect.x) * bytes, pitch);
        }
        r.isLocked = true;
        r.lockedReadOnly = (flags & kLockReadOnly) != 0;
        return r.locked.data();
    }
    if (Named(h->storage)) {
        FinishPieces(m_piecesStarted);
    }
    Storage& s = m_storages[h->storage];
    const GlFormat gl = GlFormatOf(s.format);
    // Rows follow each other without padding: 100 texels of four bytes give a pitch of 400.
    pitch = s.width * BytesPerPixel(s.format);
    s.locked.assign(static_cast<std::size_t>(pitch) * s.height, 0);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, gl.format, gl.type, s.locked.data());
    ++m_counters.waits;
    glBindTexture(GL_TEXTURE_2D, 0);
    s.isLocked = true;
    s.lockedReadOnly = (flags & kLockReadOnly) != 0;
    return s.locked.data();
}

// Copies level 0 on the GL side and returns false, with nothing copied, when it can't. The two
// rectangles must match in size and format, since the copy neither scales nor converts. Within one
// storage they must not overlap.
bool GlDevice::CopyTexels(TextureHandle source, TextureHandle destination)
{
    const Handle* from = FindHandle(source);
    const Handle* to = FindHandle(destination);
    const std::uint32_t s = Resolve(source);
    const std::uint32_t d = Resolve(destination);
    if (!m_hasCopyImage || from == nullptr || to == nullptr || s == 0 || d == 0) {
        return false;
    }
    const Rect a = RectOf(*from, s);
    const Rect b = RectOf(*to, d);
    const Storage& src = m_storages[s];
    const Storage& dst = m_storages[d];
    // A locked copy would be out of date after this, and its unlock would write the old texels
    // over the new ones. Both the storages and the handles are asked, because a region keeps its
    // lock in the handle.
    if (a.w <= 0 || a.h <= 0 || a.w != b.w || a.h != b.h || (s == d && a.Overlaps(b)) || src.format != dst.format ||
        src.isLocked || dst.isLocked || from->isLocked || to->isLocked) {
        return false;
    }
    // The software renderer copies on the calling thread, once it has
    // finished everything queued if either storage is one its pieces of
    // work name (see NoteDrain).
    const bool named = Named(s) || Named(d) || s == m_boundColour || d == m_boundColour;
    if (named) {
        // A wait is counted only if something was queued, though the pieces are finished either
        // way.
        if (AnyQueued()) {
            ++m_counters.waits;
        }
        FinishPieces(m_piecesStarted);
    }
    // This works on the textures directly, so the bound framebuffer and its record stay as they
    // are.
    glCopyImageSubData(src.texture, GL_TEXTURE_2D, 0, a.x, a.y, 0, dst.texture, GL_TEXTURE_2D, 0, b.x, b.y, 0, a.w,
                       a.h, 1);
    ++m_counters.writes;
    return true;
}

// Writes the locked copy back unless the lock was read-only, then frees it. Without a lock it does
// nothing, so a second unlock does no harm.
void GlDevice::UnlockTexture(TextureHandle texture)
{
    const Handle* h = FindHandle(texture);
    if (h == nullptr || h->kind != Kind::Texture) {
        return;
    }
    if (h->region) {
        Handle& r = m_handles[texture];
        if (!r.isLocked) {
            return;
        }
        if (!r.lockedReadOnly) {
            const GlFormat gl = GlFormatOf(m_storages[r.storage].format);
            glBindTexture(GL_TEXTURE_2D, m_storages[r.storage].texture);
            // Only the region's rectangle is written, so texels around it that changed during the
            // lock are kept.
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.rect.x, r.rect.y, r.rect.w, r.rect.h, gl.format, gl.type,
                            r.locked.data());
            m_counters.texel_bytes += r.locked.size();
            ++m_counters.writes;
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        r.isLocked = false;
        r.locked.clear();
        r.locked.shrink_to_fit();
        return;
    }
    Storage& s = m_storages[h->storage];
    if (!s.isLocked) {
        return;
    }
    if (!s.lockedReadOnly) {
        const GlFormat gl = GlFormatOf(s.format);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height),
                        gl.format, gl.type, s.locked.data());
        m_counters.texel_bytes += s.locked.size();
        ++m_counters.writes;
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    s.isLocked = false;
    s.locked.clear();
    // Clearing alone would keep the memory: a 1024 x 1024 texture at four bytes a texel would go
    // on holding 4 MiB.
    s.locked.shrink_to_fit();
}

// Fills argb with one 0xAARRGGBB value per texel, row by row from the rectangle's y upwards in the
// storage. A region gives only its own texels; a depth surface is refused.
bool GlDevice::ReadColour(SurfaceHandle surface, std::vector<std::uint32_t>& argb)
{
    const std::uint32_t storage = Resolve(surface);
    if (storage == 0 || IsDepthFormat(m_storages[storage].format)) {
        return false;
    }
    if (Named(storage)) {
        FinishPieces(m_piecesStarted);
    }
    const Storage& s = m_storages[storage];
    const Rect r = RectOf(*FindHandle(surface), storage);
    // Only the read binding is set here, so the draw framebuffer recorded in m_boundFramebuffer
    // still holds. If FramebufferOf has to build one, it resets that record itself.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferOf(storage, 0));
    argb.assign(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 0);
    ++m_counters.waits;
    if (s.format == PixelFormat::LinearL8) {
        std::vector<std::uint8_t> grey(argb.size());
        glReadPixels(r.x, r.y, r.w, r.h, GL_RED, GL_UNSIGNED_BYTE, grey.data());
        for (std::size_t i = 0; i < grey.size(); ++i) {
            // Repeats the grey in all three channels with full alpha, as the swizzle does when
            // sampling: 0x80 becomes 0xFF808080.
            argb[i] = 0xFF000000u | grey[i] * 0x010101u;
        }
    } else {
        // This packed type puts alpha in the top byte of each 32-bit value whatever the machine's
        // byte order.
        glReadPixels(r.x, r.y, r.w, r.h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The vector has been resized by now even if GL failed, so callers must go by the result and
    // not by its size.
    return glGetError() == GL_NO_ERROR;
}

// Reads the full storage without asking for a rectangle, since CreateTextureRegion refuses depth
// formats and no region can arise here. The framebuffer it reads through has no colour half.
bool GlDevice::ReadDepth(SurfaceHandle surface, std::vector<float>& depth)
{
    const std::uint32_t storage = Resolve(surface);
    if (storage == 0 || !IsDepthFormat(m_storages[storage].format)) {
        return false;
    }
    if (Named(storage)) {
        FinishPieces(m_piecesStarted);
    }
    const Storage& s = m_storages[storage];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferOf(0, storage));
    depth.assign(static_cast<std::size_t>(s.width) * s.height, 0.0f);
    ++m_counters.waits;
    glReadPixels(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height), GL_DEPTH_COMPONENT, GL_FLOAT,
                 depth.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

} // namespace platform
