/*
 * Carries out the console's graphics calls with OpenGL. State setters such as SetRenderState only
 * store values; a draw then runs BindTarget, UseProgram, ApplyState and BindStages, and BindStages
 * needs the scissor left by the first and the sampled stages chosen by the second. Textures and
 * surfaces are handles that Resolve turns into an index in m_storages, where reference counts
 * decide when a GL texture is deleted. Beside this, a ring of pieces of work models what the
 * software renderer still has queued, so that waits are counted the same way whatever its threads
 * do.
 */
#include "platform/graphics/GlDevice.h"

#include "platform/graphics/GlShaderSource.h"
#include "platform/graphics/VertexProgramWords.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>

namespace platform {

namespace {

// Priority steps between the thread that draws and the renderer's workers:
// enough for the drawing thread to win a core back at once, few enough that
// the workers still take every core left idle.
constexpr int kRendererWorkerSteps = 3;

// How OpenGL stores one PixelFormat and how its texels are passed in and out. An internal format
// of 0 marks a format OpenGL is not given, which NewStorage turns into a failure.
struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

GlFormat GlFormatOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::LinearA8R8G8B8:
        // Bytes B, G, R, A in memory: the console's little-endian ARGB word.
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case PixelFormat::R5G6B5:
        return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case PixelFormat::LinearL8:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case PixelFormat::V8U8:
        // du in red, dv in green, each read as -1 to 1.
        return {GL_RG8_SNORM, GL_RG, GL_BYTE};
    case PixelFormat::D24S8:
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case PixelFormat::D16:
        return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
    case PixelFormat::Unknown:
        break;
    }
    return {0, 0, 0};
}

// True for formats whose texture coordinates count texels instead of running from 0 to 1.
// UploadUniforms divides those by the storage's size, so 320 in a texture 640 wide becomes 0.5.
bool IsLinear(PixelFormat format)
{
    return format == PixelFormat::LinearA8R8G8B8 || format == PixelFormat::LinearL8;
}

// An unlisted factor falls back to GL_ONE. OpenGL thus gets a valid enum for any state value, and
// no error is left behind for a later glGetError check, such as the one in NewStorage, to take for
// its own.
GLenum BlendFactorOf(std::uint32_t factor)
{
    switch (factor) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSourceColour: return GL_SRC_COLOR;
    case BlendInvSourceColour: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSourceAlpha: return GL_SRC_ALPHA;
    case BlendInvSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestinationAlpha: return GL_DST_ALPHA;
    case BlendInvDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestinationColour: return GL_DST_COLOR;
    case BlendInvDestinationColour: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendEquationOf(std::uint32_t operation)
{
    switch (operation) {
    case BlendSubtract: return GL_FUNC_SUBTRACT;
    case BlendReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendMin: return GL_MIN;
    case BlendMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// CompareAlways has no case of its own: it shares the default with unlisted values.
GLenum CompareOf(std::uint32_t function)
{
    switch (function) {
    case CompareNever: return GL_NEVER;
    case CompareLess: return GL_LESS;
    case CompareEqual: return GL_EQUAL;
    case CompareLessEqual: return GL_LEQUAL;
    case CompareGreater: return GL_GREATER;
    case CompareNotEqual: return GL_NOTEQUAL;
    case CompareGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Values other than zero and replace keep the stencil as it is.
GLenum StencilOperationOf(std::uint32_t operation)
{
    switch (operation) {
    case StencilZero: return GL_ZERO;
    case StencilReplace: return GL_REPLACE;
    default: return GL_KEEP;
    }
}

// States are stored as 32-bit words, so a float state arrives as its bit pattern: 0x3F800000 reads
// as 1.0. Copying the bytes avoids the undefined behaviour of reading through a cast pointer.
float FloatOfBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

GLint AddressOf(std::uint32_t address)
{
    switch (address) {
    case AddressMirror: return GL_MIRRORED_REPEAT;
    case AddressClamp: return GL_CLAMP_TO_EDGE;
    // The samplers keep OpenGL's border colour, transparent black.
    case AddressBorder: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Returns 0 when the source does not compile, after deleting the shader object; UseProgram then
// leaves the program without a name. OpenGL copies the text in glShaderSource, so the string need
// not outlive the call.
GLuint Compile(GLenum kind, const std::string& source)
{
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Size in bytes of one element. DrawVertices uses it to keep an element inside the stride and,
// divided by 4, as the component count of the float types: Float3 gives 12 / 4 = 3.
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
    // The iterator moves on by itself only when the entry stays, because erase already returns the
    // next one. The buffer is deleted before its entry, which holds the only copy of its name.
    // last_used is taken from the same counter as presents, so the subtraction cannot wrap.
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

// Finds the renderer's threads by name under /proc and gives each the caller's nice value plus
// steps. The value is absolute, not added to the thread's own, so repeating the call from the same
// priority changes nothing. Returns how many threads had the name, whether or not setpriority
// succeeded for them, and 0 when the priority or the thread list cannot be read.
std::uint32_t LowerRendererWorkers(int steps)
{
    // A result of -1 is both a valid nice value and the sign of an error, so only errno tells them
    // apart. It is cleared first because a successful call does not reset it.
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    if (own == -1 && errno != 0) {
        return 0;
    }
    // 19 is the lowest priority Linux has: from 18, three steps would give 21 and are cut to 19. A
    // negative step count is taken as 0, so the workers are not raised above the caller.
    const int lowered = std::min(own + std::max(steps, 0), 19);
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    std::uint32_t found = 0;
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        // Passes over "." and ".." and any other name that is not wholly a positive number.
        if (end == entry->d_name || *end != '\0' || tid <= 0) {
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
        // Starts as zeros: if the thread ends between the listing and the open, fopen fails, the
        // name stays empty and the prefix test below skips it.
        char name[32] = {};
        if (FILE* file = std::fopen(path, "r")) {
            const bool read = std::fgets(name, sizeof name, file) != nullptr;
            std::fclose(file);
            if (!read) {
                continue;
            }
        }
        // Compares the prefix only, since the line read ends in a newline and a thread's name may
        // go on after these eight letters.
        if (std::strncmp(name, "llvmpipe", 8) != 0) {
            continue;
        }
        ++found;
        // On Linux a thread's id names that thread alone here.
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), lowered);
    }
    closedir(tasks);
    return found;
}

GlDevice::GlDevice(std::unique_ptr<GlContext> context, const PresentParameters& parameters)
    : m_context(std::move(context)), m_parameters(parameters)
{
    // Entry 0 stays empty so that index 0 can mean "no storage" in Resolve, in the render target's
    // depth and in the framebuffer keys. No OpenGL call is made in the constructor; that waits for
    // Init, which can report a failure.
    m_storages.resize(1);
    m_renderStates[static_cast<std::uint32_t>(RenderState::ColourWriteMask)] = kColourWriteAll;
    m_renderStates[static_cast<std::uint32_t>(RenderState::DepthEnable)] = 1;
    m_renderStates[static_cast<std::uint32_t>(RenderState::DepthWriteEnable)] = 1;
    m_renderStates[static_cast<std::uint32_t>(RenderState::DepthFunction)] = CompareLessEqual;
    m_renderStates[static_cast<std::uint32_t>(RenderState::SourceBlend)] = BlendOne;
    m_renderStates[static_cast<std::uint32_t>(RenderState::DestinationBlend)] = BlendZero;
    m_renderStates[static_cast<std::uint32_t>(RenderState::AlphaFunction)] = CompareAlways;
    m_renderStates[static_cast<std::uint32_t>(RenderState::StencilFunction)] = CompareAlways;
    m_renderStates[static_cast<std::uint32_t>(RenderState::StencilMask)] = 0xFF;
    m_renderStates[static_cast<std::uint32_t>(RenderState::StencilWriteMask)] = 0xFF;
    m_renderStates[static_cast<std::uint32_t>(RenderState::StencilPassOperation)] = StencilKeep;
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::AddressU)] = AddressWrap;
        m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::AddressV)] = AddressWrap;
        m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::MinFilter)] = FilterLinear;
        m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::MagFilter)] = FilterLinear;
        m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::MipFilter)] = FilterNone;
        m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::TexCoordIndex)] = s;
    }
}

// Makes the two colour buffers, the optional depth buffer and the GL objects that draws share. The
// device can be used only after this has returned true. The glGetError test near the end covers
// the whole group of calls before it, so it tells that something failed but not which call.
bool GlDevice::Init(std::string& error)
{
    const std::uint32_t w = m_parameters.width;
    const std::uint32_t h = m_parameters.height;
    if (w == 0 || h == 0 || w > 4096 || h > 4096) {
        error = "the display size " + std::to_string(w) + " x " + std::to_string(h) + " cannot be made";
        return false;
    }
    const PixelFormat colour = m_parameters.back_buffer_format == PixelFormat::R5G6B5 ? PixelFormat::R5G6B5
                                                                                      : PixelFormat::LinearA8R8G8B8;
    // Entry 0 is the back buffer and entry 1 the front. Present swaps these two indices, while the
    // handles made below name a role and not a storage, so a caller's back buffer handle goes on
    // working from frame to frame.
    m_buffers[0] = NewStorage(w, h, colour, nullptr);
    m_buffers[1] = NewStorage(w, h, colour, nullptr);
    if (m_buffers[0] == 0 || m_buffers[1] == 0) {
        error = "the back and front buffers cannot be made";
        return false;
    }
    m_backHandle = NewHandle(Kind::BackBuffer, 0);
    m_frontHandle = NewHandle(Kind::FrontBuffer, 0);
    if (m_parameters.auto_depth_stencil) {
        m_depthStorage = NewStorage(w, h, m_parameters.depth_stencil_format == PixelFormat::D16 ? PixelFormat::D16
                                                                                               : PixelFormat::D24S8,
                                    nullptr);
        if (m_depthStorage == 0) {
            error = "the depth buffer cannot be made";
            return false;
        }
        // The handle takes the reference NewStorage made, and being the current depth target adds
        // a second. SetRenderTarget drops only the second, so the buffer survives while another
        // depth surface is in use.
        m_depthHandle = NewHandle(Kind::Surface, m_depthStorage);
        m_targetDepth = m_depthStorage;
        AddReference(m_depthStorage);
    }
    m_target = Handle{Kind::BackBuffer, 0};
    m_viewport[2] = static_cast<std::int32_t>(w);
    m_viewport[3] = static_cast<std::int32_t>(h);

    glGenVertexArrays(1, &m_vertexArray);
    glGenBuffers(1, &m_vertexBuffer);
    glGenSamplers(kTextureStages, m_samplers);
    // LockTexture and UnlockTexture work with rows packed without gaps. OpenGL's default alignment
    // of 4 would pad a row of three one-byte texels to 4 bytes and shift each later row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Stays on for drawing, even without a scissor from the caller: BindTarget then sets the
    // rectangle to the viewport, which also keeps glClear inside it.
    glEnable(GL_SCISSOR_TEST);
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The version becomes one number, 4.5 giving 45. Texture barriers are core from 4.5 and image
    // copies from 4.3, and an older context may have either as an extension. Without barriers,
    // BindStages lets a draw read a copy of its target; without image copies, CopyTexels returns
    // false.
    m_hasBarrier = major * 10 + minor >= 45 || epoxy_has_gl_extension("GL_ARB_texture_barrier") ||
                   epoxy_has_gl_extension("GL_NV_texture_barrier");
    m_hasCopyImage = major * 10 + minor >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    if (glGetError() != GL_NO_ERROR) {
        error = "OpenGL refused to set up the device";
        return false;
    }
    // The renderer's workers exist once the context does.
    LowerRendererWorkers(kRendererWorkerSteps);
    return true;
}

// The context is still there for these calls, because m_context is a member and members are
// destroyed after this body has run. The closing glFinish waits until the renderer is done with
// everything queued, including work that used the objects deleted here.
GlDevice::~GlDevice()
{
    for (auto& entry : m_fences) {
        glDeleteSync(entry.second);
    }
    for (auto& entry : m_queries) {
        glDeleteQueries(1, &entry.second);
    }
    for (auto& entry : m_programs) {
        glDeleteProgram(entry.second.name);
    }
    for (auto& entry : m_framebuffers) {
        glDeleteFramebuffers(1, &entry.second);
    }
    // Textures go whatever their reference count says, as handles mean nothing without the device.
    // Emptied entries, and entry 0, have no texture.
    for (Storage& storage : m_storages) {
        if (storage.texture != 0) {
            glDeleteTextures(1, &storage.texture);
        }
    }
    if (m_copyTexture != 0) {
        glDeleteTextures(1, &m_copyTexture);
    }
    for (auto& entry : m_decoded) {
        glDeleteBuffers(1, &entry.second.buffer);
    }
    for (auto& entry : m_keptIndices) {
        glDeleteBuffers(1, &entry.second.buffer);
    }
    glDeleteSamplers(kTextureStages, m_samplers);
    glDeleteBuffers(1, &m_vertexBuffer);
    if (m_indexBuffer != 0) {
        glDeleteBuffers(1, &m_indexBuffer);
    }
    glDeleteVertexArrays(1, &m_vertexArray);
    glFinish();
}

// Makes a texture with a single level and returns its index, or 0 for a format without a GL
// equivalent, a side outside 1 to 4096 or a GL error. The new storage has one reference, which
// belongs to the caller. m_storages may reallocate here, so a Storage reference taken before the
// call must not be used after it.
std::uint32_t GlDevice::NewStorage(std::uint32_t width, std::uint32_t height, PixelFormat format, const void* texels)
{
    const GlFormat gl = GlFormatOf(format);
    if (gl.internal == 0 || width == 0 || height == 0 || width > 4096 || height > 4096) {
        return 0;
    }
    Storage storage;
    storage.width = width;
    storage.height = height;
    storage.format = format;
    storage.references = 1;
    glGenTextures(1, &storage.texture);
    glBindTexture(GL_TEXTURE_2D, storage.texture);
    std::vector<std::uint8_t> zeros;
    // Given no texels, glTexImage2D would leave the contents undefined; uploading zeros makes a
    // new texture read the same on each run.
    if (texels == nullptr) {
        zeros.assign(static_cast<std::size_t>(width) * height * BytesPerPixel(format), 0);
        texels = zeros.data();
    }
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 gl.format, gl.type, texels);
    // The default maximum level is 1000. Setting it to 0 declares the one level to be the whole
    // texture, so that it is complete with any minifying filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (format == PixelFormat::LinearL8) {
        // One channel, read as grey with full alpha.
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &storage.texture);
        return 0;
    }
    m_counters.texel_bytes += static_cast<std::uint64_t>(width) * height * BytesPerPixel(format);
    // Storages are appended, and an entry emptied by DropReference is not filled again. An index
    // still held in m_ring therefore cannot come to mean a different texture.
    m_storages.push_back(std::move(storage));
    return static_cast<std::uint32_t>(m_storages.size() - 1);
}

// Index 0 is accepted and ignored, so SetRenderTarget can pass on a missing depth buffer without
// testing for it.
void GlDevice::AddReference(std::uint32_t storage)
{
    if (storage != 0 && storage < m_storages.size()) {
        ++m_storages[storage].references;
    }
}

// Gives up one reference and, with the last, deletes the texture and all framebuffers built on it.
// A call for index 0 or for an entry already emptied does nothing.
void GlDevice::DropReference(std::uint32_t storage)
{
    if (storage == 0 || storage >= m_storages.size() || m_storages[storage].references == 0) {
        return;
    }
    Storage& s = m_storages[storage];
    if (--s.references != 0) {
        return;
    }
    // Framebuffers are keyed by a colour and a depth storage, so both halves of the key are
    // compared: one depth buffer may be part of several framebuffers.
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
        if (it->first.first == storage || it->first.second == storage) {
            if (it->second == m_boundFramebuffer) {
                // Deleting the bound framebuffer unbinds it, and OpenGL may give the same name to
                // the next one made. A value that matches no name makes the next BindTarget bind
                // again instead of trusting the old one.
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

// Takes over a reference the caller already holds and adds none itself, which is why callers that
// share an existing storage call AddReference first. The back and front handles pass storage 0,
// since Resolve finds theirs through m_buffers.
std::uint32_t GlDevice::NewHandle(Kind kind, std::uint32_t storage, bool region, Rect rect)
{
    const std::uint32_t handle = m_nextHandle++;
    Handle& made = m_handles[handle];
    made = Handle{kind, storage};
    made.region = region;
    made.rect = rect;
    return handle;
}

const GlDevice::Handle* GlDevice::FindHandle(std::uint32_t handle) const
{
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : &it->second;
}

// Gives the storage index behind a handle of any kind, or 0 for an unknown one. The back and front
// buffers are looked up at the time of the call, so after Present the same handle leads to the
// other storage.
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

// The texture shares the surface's storage instead of copying it. Made over the back buffer, it is
// tied to the storage that is the back buffer now and does not follow later swaps.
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

// Makes a handle on a rectangle of the parent's storage, with no texels of its own. The rectangle
// is counted from the parent, which may itself be a region: (16, 16) inside a region at (64, 0)
// becomes (80, 16) in the storage. An empty rectangle, one that leaves the parent or a depth
// texture gives 0.
TextureHandle GlDevice::CreateTextureRegion(TextureHandle parent, std::uint32_t x, std::uint32_t y,
                                            std::uint32_t width, std::uint32_t height)
{
    const Handle* h = FindHandle(parent);
    if (h == nullptr || h->kind != Kind::Texture || IsDepthFormat(m_storages[h->storage].format)) {
        return 0;
    }
    const Rect within = RectOf(*h, h->storage);
    // Summed in 64 bits, as x + width could wrap in 32 bits and slip under the limit.
    if (width == 0 || height == 0 || std::uint64_t{x} + width > static_cast<std::uint64_t>(within.w) ||
        std::uint64_t{y} + height > static_cast<std::uint64_t>(within.h)) {
        return 0;
    }
    AddReference(h->storage);
    return NewHandle(Kind::Texture, h->storage, true,
                     Rect{within.x + static_cast<std::int32_t>(x), within.y + static_cast<std::int32_t>(y),
                          static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
}

// Gives the part of the storage that a handle covers, in storage coordinates. The storage is a
// separate argument because the back and front handles carry none: the caller passes the index it
// got from Resolve.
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

// Releases the handle, not necessarily the texels: a surface, a region or the render target may
// still hold references to the storage. Handles of other kinds are ignored.
void GlDevice::ReleaseTexture(TextureHandle texture)
{
    auto it = m_handles.find(texture);
    if (it == m_handles.end() || it->second.kind != Kind::Texture) {
        return;
    }
    const std::uint32_t storage = it->second.storage;
    m_handles.erase(it);
    // The stages store handles without a reference of their own, so the released one is cleared
    // from all of them and those stages count as empty.
    for (TextureHandle& bound : m_stageTextures) {
        if (bound == texture) {
            bound = 0;
        }
    }
    DropReference(storage);
}

// The surface shares the texture's storage and rectangle and holds a reference of its own, so it
// outlives the texture handle. The caller has to give it back with ReleaseSurface.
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
    // The device's own depth handle is refused here, and the back and front handles are of other
    // kinds. A caller can therefore release whatever GetRenderTarget or GetDepthStencilSurface
    // returned without ending those buffers.
    if (it == m_handles.end() || it->second.kind != Kind::Surface || surface == m_depthHandle) {
        return;
    }
    const std::uint32_t storage = it->second.storage;
    m_handles.erase(it);
    DropReference(storage);
}

// For a region, reports the size of its rectangle and not that of the storage around it.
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

// Reads the texels back into memory that stays valid until UnlockTexture. A region keeps this
// memory in its handle, a whole texture in its storage, so two handles on the same whole storage
// share one lock. Rows are tightly packed: pitch is the width times the bytes per texel. Each lock
// waits for the renderer and is counted as a wait.
std::uint8_t* GlDevice::LockTexture(TextureHandle texture, std::uint32_t flags, std::uint32_t& pitch)
{
    const Handle* h = FindHandle(texture);
    if (h == nullptr || h->kind != Kind::Texture) {
        return nullptr;
    }
    if (h->region) {
        // The whole storage is fetched and the rectangle's rows kept.
        Handle& r = m_handles[texture];
        const Storage& s = m_storages[r.storage];
        const GlFormat gl = GlFormatOf(s.format);
        const std::uint32_t bytes = BytesPerPixel(s.format);
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(s.width) * bytes * s.height, 0);
        // Reading back a storage that the ring names makes the renderer finish what is queued, so
        // the model marks all its pieces finished too.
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
            // The source offset counts in texels of the whole storage. For a region at (64, 2) in
            // a storage 256 wide with 4 bytes a texel, row 0 starts at (2 × 256 + 64) × 4 = 2304.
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
    pitch = s.width * BytesPerPixel(s.format);
    // The memory is allocated anew at each lock, since UnlockTexture gives it back.
    s.locked.assign(static_cast<std::size_t>(pitch) * s.height, 0);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, gl.format, gl.type, s.locked.data());
    ++m_counters.waits;
    glBindTexture(GL_TEXTURE_2D, 0);
    s.isLocked = true;
    s.lockedReadOnly = (flags & kLockReadOnly) != 0;
    return s.locked.data();
}

// Copies between two handles inside the renderer, without a lock, and returns false with nothing
// copied when it cannot.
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
    // Both parts need the same size and format. They may share a storage only if they do not
    // overlap, as OpenGL leaves an overlapping copy undefined. A locked side is refused because
    // its unlock could write the older texels over the copy.
    if (a.w <= 0 || a.h <= 0 || a.w != b.w || a.h != b.h || (s == d && a.Overlaps(b)) || src.format != dst.format ||
        src.isLocked || dst.isLocked || from->isLocked || to->isLocked) {
        return false;
    }
    // The software renderer copies on the calling thread, once it has
    // finished everything queued if either storage is one its pieces of
    // work name (see NoteDrain).
    const bool named = Named(s) || Named(d) || s == m_boundColour || d == m_boundColour;
    if (named) {
        // Only a finish that has queued work to wait for counts as a wait.
        if (AnyQueued()) {
            ++m_counters.waits;
        }
        FinishPieces(m_piecesStarted);
    }
    glCopyImageSubData(src.texture, GL_TEXTURE_2D, 0, a.x, a.y, 0, dst.texture, GL_TEXTURE_2D, 0, b.x, b.y, 0, a.w,
                       a.h, 1);
    ++m_counters.writes;
    return true;
}

// Uploads the locked texels again, unless the lock was read-only, and frees the memory. The full
// rectangle is sent even if the caller changed a single texel. Unlocking twice does nothing the
// second time.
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
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.rect.x, r.rect.y, r.rect.w, r.rect.h, gl.format, gl.type,
                            r.locked.data());
            m_counters.texel_bytes += r.locked.size();
            ++m_counters.writes;
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        r.isLocked = false;
        r.locked.clear();
        // clear alone would keep the capacity, which can be as large as the whole texture;
        // shrink_to_fit asks for it to be given back.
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
    s.locked.shrink_to_fit();
}

// Changes both targets at once. An unknown colour handle or one of a texture leaves the old colour
// and depth in place; an unknown depth handle means drawing without depth. The target holds its
// own references, so the caller may release the surfaces while they are set.
void GlDevice::SetRenderTarget(SurfaceHandle colour, SurfaceHandle depth)
{
    const Handle* h = FindHandle(colour);
    if (h == nullptr || h->kind == Kind::Texture) {
        return;
    }
    Handle next(h->kind, h->storage);
    next.region = h->region;
    next.rect = h->rect;
    // The new reference is taken before the old one is dropped. In the other order, setting the
    // current surface again could take its storage to zero references and delete it. The depth
    // storage below follows the same order.
    if (next.kind == Kind::Surface) {
        AddReference(next.storage);
    }
    if (m_target.kind == Kind::Surface) {
        DropReference(m_target.storage);
    }
    m_target = next;
    const std::uint32_t depthStorage = Resolve(depth);
    AddReference(depthStorage);
    DropReference(m_targetDepth);
    m_targetDepth = depthStorage;
}

// For the back and front buffers this returns the device's lasting handles. For any other surface
// each call makes a new handle with its own reference, which the caller has to release.
SurfaceHandle GlDevice::GetRenderTarget()
{
    if (m_target.kind == Kind::BackBuffer) {
        return m_backHandle;
    }
    if (m_target.kind == Kind::FrontBuffer) {
        return m_frontHandle;
    }
    AddReference(m_target.storage);
    return NewHandle(Kind::Surface, m_target.storage, m_target.region, m_target.rect);
}

SurfaceHandle GlDevice::GetDepthStencilSurface()
{
    if (m_targetDepth == 0) {
        return 0;
    }
    // The depth buffer made by Init has a lasting handle; any other depth surface gets a new one
    // that the caller has to release.
    if (m_targetDepth == m_depthStorage) {
        return m_depthHandle;
    }
    AddReference(m_targetDepth);
    return NewHandle(Kind::Surface, m_targetDepth);
}

// Builds the framebuffer for a pair of storages on first use and keeps it until DropReference
// deletes one of the two. Either index may be 0: ReadColour asks for colour alone and ReadDepth
// for depth alone. Building leaves the new framebuffer bound.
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
        // In OpenGL 3.3 a framebuffer whose draw or read buffer names an attachment that is not
        // there is incomplete, so a depth-only one has to name none.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    if (depth != 0) {
        // The attachment point has to suit the format: a D16 texture has no stencil part to
        // attach.
        const GLenum attachment =
            m_storages[depth].format == PixelFormat::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, m_storages[depth].texture, 0);
    }
    m_framebuffers[key] = fbo;
    return fbo;
}

// Sends the target, viewport, scissor and depth range to OpenGL, each only when it differs from
// what was sent last. Clear passes false for forDraw: the caller's scissor is then ignored, while
// the viewport and a region's edges still apply.
void GlDevice::BindTarget(bool forDraw)
{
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
    if (fbo != m_boundFramebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        m_boundFramebuffer = fbo;
        // Another framebuffer starts a new scene. The noted rectangles carry no storage, so if
        // they were kept, NeedsBarrier would take them for parts of the new target.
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
    // The caller's viewport counts from the target's own corner. With a region at (64, 32), a
    // viewport at (0, 0) goes to OpenGL as (64, 32) with its size unchanged.
    const std::int32_t viewport[4] = {m_viewport[0] + (m_target.region ? area.x : 0),
                                      m_viewport[1] + (m_target.region ? area.y : 0), m_viewport[2], m_viewport[3]};
    if (std::memcmp(m_boundViewport, viewport, sizeof(viewport)) != 0) {
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        std::memcpy(m_boundViewport, viewport, sizeof(viewport));
    }
    // The corners are kept in 64 bits because SetScissor allows sizes up to 0x7FFFFFFF, and adding
    // an origin to that would overflow 32 bits.
    std::int64_t x0 = viewport[0];
    std::int64_t y0 = viewport[1];
    std::int64_t x1 = std::int64_t{viewport[0]} + viewport[2];
    std::int64_t y1 = std::int64_t{viewport[1]} + viewport[3];
    // The rectangles are intersected: a viewport from 0 to 640 and a scissor at 600 that is 100
    // wide leave 600 to 640, a width of 40.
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
        // Rectangles that do not meet give x1 below x0. glScissor refuses a negative size and
        // would keep the old rectangle, so the size becomes 0 and nothing is drawn.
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

// Clears the parts asked for inside the scissor that BindTarget has just set. Depth and stencil
// are skipped without a depth buffer, and stencil also for a format that has none.
void GlDevice::Clear(std::uint32_t flags, std::uint32_t colour, float depth, std::uint32_t stencil)
{
    ++m_counters.writes;
    BindTarget(false);
    GLbitfield mask = 0;
    if (flags & kClearColour) {
        // glClear obeys the write masks, so each mask is opened for the part being cleared.
        // ApplyState sets them again before a draw that depends on them.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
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
        // A colour clear is a write like any other: when an earlier draw of this scene has sampled
        // these texels, that draw must finish before they change.
        const Rect cleared{m_boundScissor[0], m_boundScissor[1], m_boundScissor[2], m_boundScissor[3]};
        if ((mask & GL_COLOR_BUFFER_BIT) != 0 && NeedsBarrier(cleared, {}, false)) {
            Barrier();
        }
        glClear(mask);
        // Comes after the barrier, which finishes the open piece; the clear then belongs to a new
        // one.
        OpenPiece();
        if ((mask & GL_COLOR_BUFFER_BIT) != 0) {
            NoteAccess(cleared, {});
        }
    }
}

// Stored relative to the target's corner and sent by the next BindTarget, which adds a region's
// origin. The order in which the target and the viewport are set therefore does not matter.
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
    // A larger width cast straight to a signed number would turn negative. Cut to 0x7FFFFFFF, a
    // width of 0xFFFFFFFF means as far as the target goes.
    m_scissor[2] = static_cast<std::int32_t>(std::min<std::uint32_t>(width, 0x7FFFFFFFu));
    m_scissor[3] = static_cast<std::int32_t>(std::min<std::uint32_t>(height, 0x7FFFFFFFu));
}

void GlDevice::SetScreenSpaceOffset(float x, float y)
{
    m_offset[0] = x;
    m_offset[1] = y;
}

// Stores the raw value, which is interpreted at the next draw; a state outside the table is
// ignored.
void GlDevice::SetRenderState(RenderState state, std::uint32_t value)
{
    if (state < RenderState::Count) {
        m_renderStates[static_cast<std::uint32_t>(state)] = value;
    }
}

void GlDevice::SetTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value)
{
    if (stage < kTextureStages && state < TextureStageState::Count) {
        m_stageStates[stage][static_cast<std::uint32_t>(state)] = value;
        // Set for any stage state, even one the samplers do not use. The cost is one more round of
        // sampler calls in BindStages.
        m_samplersDirty = true;
    }
}

void GlDevice::SetTexture(std::uint32_t stage, TextureHandle texture)
{
    if (stage < kTextureStages) {
        const Handle* h = FindHandle(texture);
        // A surface handle or an unknown one empties the stage. No reference is taken, which is
        // why ReleaseTexture has to clear the stages itself.
        m_stageTextures[stage] = h != nullptr && h->kind == Kind::Texture ? texture : 0;
    }
}

void GlDevice::SetVertexProgram(std::uint32_t number)
{
    m_vertexProgram = number;
}

// Stores a program as one header word and four words for each instruction, under its first slot.
// The upper 16 bits of the header are read as its length when a later load looks for programs it
// overlaps.
void GlDevice::LoadVertexProgram(std::uint32_t slot, const std::uint32_t* words, std::uint32_t instructions)
{
    // The slot is tested before the subtraction, which would wrap for a slot past the end.
    if (words == nullptr || slot >= kVertexProgramSlots || instructions > kVertexProgramSlots - slot) {
        return;
    }
    // The program overwrites whatever lay in its slots.
    for (auto it = m_programMemory.begin(); it != m_programMemory.end();) {
        const std::uint32_t length = it->second.empty() ? 0 : it->second[0] >> 16;
        // Both ranges exclude their end. A program of 5 instructions at slot 10 covers 10 to 14: a
        // load at 15 leaves it alone, while a load at 14 removes it whole, since what is left
        // could no longer run as it was.
        if (it->first < slot + instructions && slot < it->first + length) {
            it = m_programMemory.erase(it);
        } else {
            ++it;
        }
    }
    m_programMemory[slot].assign(words, words + 1 + 4 * static_cast<std::size_t>(instructions));
}

// Finds the program that starts exactly at slot and gives it a number: that of a built-in program
// if the words match one, else that of an earlier translation, else a new one. The number stays
// 0xFFFFFFFF when nothing starts there or the translation fails. A null format keeps the previous
// one.
void GlDevice::SelectVertexProgram(std::uint32_t slot, const VertexAttributeFormat* format)
{
    if (format != nullptr) {
        m_format = *format;
    }
    m_vertexProgram = 0xFFFFFFFFu;
    auto it = m_programMemory.find(slot);
    if (it != m_programMemory.end()) {
        std::uint32_t number = 0;
        if (BuiltInVertexProgramNumber(it->second.data(), static_cast<std::uint32_t>(it->second.size()), number)) {
            m_vertexProgram = number;
        } else {
            // Looked up by the full word sequence, not by slot. A program loaded again, even at
            // another slot, keeps its number and so finds the linked programs in m_programs that
            // are keyed by it.
            auto found = m_customNumbers.find(it->second);
            if (found != m_customNumbers.end()) {
                m_vertexProgram = found->second;
            } else {
                std::string body;
                std::string error;
                if (TranslateVertexProgram(it->second.data(), static_cast<std::uint32_t>(it->second.size()), body,
                                           error)) {
                    // The number is the body's future index plus kFirstCustomProgram, so it has to
                    // be worked out before push_back. UseProgram subtracts the same base to find
                    // the body.
                    const std::uint32_t custom = kFirstCustomProgram + static_cast<std::uint32_t>(m_customBodies.size());
                    m_customBodies.push_back(body);
                    m_customNumbers.emplace(it->second, custom);
                    m_vertexProgram = custom;
                }
            }
        }
    }
}

// Keeps the pointer and not the data, so the vertices must stay in memory until the last draw that
// uses them. Null data sets the count and the stride to 0, and the stream reads as empty.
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

// Draws triangle lists and quad lists; other types are ignored. Indices left over at the end are
// dropped: 8 triangle indices draw 6, and 10 quad indices draw two quads.
void GlDevice::DrawIndexedStreams(PrimitiveType type, const std::uint16_t* indices, std::uint32_t count)
{
    if (type == PrimitiveType::TriangleList) {
        DrawStreams(GL_TRIANGLES, indices, count - count % 3);
        return;
    }
    if (type != PrimitiveType::QuadList || indices == nullptr) {
        return;
    }
    // Quads become two triangles each, keeping their winding.
    const std::uint32_t quads = count / 4;
    m_quadIndices.resize(static_cast<std::size_t>(quads) * 6);
    for (std::uint32_t q = 0; q < quads; ++q) {
        const std::uint16_t* v = indices + q * 4;
        // The shared diagonal runs from corner 0 to corner 2: the triangles are 0, 1, 2 and 0, 2,
        // 3.
        const std::uint16_t order[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        std::memcpy(&m_quadIndices[static_cast<std::size_t>(q) * 6], order, sizeof(order));
    }
    DrawStreams(GL_TRIANGLES, m_quadIndices.data(), quads * 6);
}

// Decodes the vertices a draw needs into floats, or finds them decoded from before, then binds all
// state and draws. Stream 0 sets the number of vertices: one index at or past its end drops the
// whole draw before any state is sent. Fewer than three indices draw nothing.
void GlDevice::DrawStreams(unsigned mode, const std::uint16_t* indices, std::uint32_t count)
{
    const std::uint32_t streamVertices = m_streams[0].data != nullptr ? m_streams[0].count : 0;
    if (indices == nullptr || count < 3 || streamVertices == 0) {
        return;
    }
    bool indicesKept = false;
    KeptIndices* kept = FindKeptIndices(indices, count, indicesKept);
    std::uint32_t highest = 0;
    // Kept indices were scanned when they were first uploaded, so their highest one is known. It
    // still has to be compared, because the stream may be shorter now than it was then.
    if (indicesKept) {
        highest = kept->highest;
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
        // The offset is tested first so that the subtraction cannot wrap. An input of 12 bytes at
        // offset 8 needs a stride of at least 20; otherwise data stays null and the input reads
        // its default.
        if (st.data != nullptr && a.offset <= st.stride && size <= st.stride - a.offset) {
            in.data = st.data + a.offset;
            in.count = st.count;
            in.stride = st.stride;
        }
        used[usedCount++] = r;
    }
    if (usedCount == 0) {
        return;
    }
    // The buffer holds the inputs in use side by side: three of them make 12 floats, or 48 bytes,
    // a vertex.
    const std::size_t perVertex = static_cast<std::size_t>(usedCount) * 4;
    // A large draw whose inputs all come from one stream may find its
    // vertices decoded already: the same bytes in the same layout.
    DecodedVertices* decoded = nullptr;
    bool decodedValid = false;
    const std::uint8_t* source = m_streams[0].data;
    const std::size_t sourceBytes = static_cast<std::size_t>(vertices) * m_streams[0].stride;
    // A stride of 0 is ruled out because the source would then be zero bytes long, and an empty
    // comparison matches whatever the stream holds.
    if (vertices >= kDecodedMinimum && m_streams[0].stride != 0 &&
        sourceBytes <= static_cast<std::size_t>(m_streams[0].count) * m_streams[0].stride) {
        std::uint64_t hash = 1469598103934665603ull;
        bool oneStream = true;
        for (std::uint32_t u = 0; u < usedCount; ++u) {
            const VertexAttribute& a = m_format.inputs[used[u]];
            oneStream = oneStream && inputs[u].data != nullptr && a.stream == 0;
            // Register, type and offset of each input go into the key, because the same bytes
            // decode differently under another vertex format.
            for (std::uint64_t word : {std::uint64_t{used[u]}, std::uint64_t{a.type}, std::uint64_t{a.offset}}) {
                hash = (hash ^ word) * 1099511628211ull;
            }
        }
        if (oneStream) {
            const DecodedKey key{source, m_streams[0].stride, vertices, hash};
            auto found = m_decoded.find(key);
            // When the table is full, a draw without an entry goes through the shared
            // m_vertexBuffer instead; room comes back as Present drops idle entries.
            if (found == m_decoded.end() && m_decoded.size() < kDecodedMaximum) {
                found = m_decoded.emplace(key, DecodedVertices{}).first;
                glGenBuffers(1, &found->second.buffer);
            }
            if (found != m_decoded.end()) {
                decoded = &found->second;
                decoded->last_used = m_presents;
                // The same address does not mean the same vertices, as the caller may have
                // rewritten them in place, so the bytes decide. A new entry has an empty source
                // and does not match.
                decodedValid = decoded->source.size() == sourceBytes &&
                               std::memcmp(decoded->source.data(), source, sourceBytes) == 0;
            }
        }
    }
    if (!decodedValid) {
        m_streamFloats.resize(perVertex * vertices);
        for (std::uint32_t v = 0; v < vertices; ++v) {
            float* out = &m_streamFloats[v * perVertex];
            for (std::uint32_t u = 0; u < usedCount; ++u, out += 4) {
                const Input& in = inputs[u];
                // A stream other than 0 may have fewer vertices than the draw needs; those past
                // its end read the default, while the rest of the vertex is decoded as usual.
                if (in.data == nullptr || v >= in.count) {
                    out[0] = out[1] = out[2] = 0.0f;
                    out[3] = 1.0f;
                    continue;
                }
                DecodeAttribute(in.type, in.data + static_cast<std::size_t>(v) * in.stride, out);
            }
        }
    }
    BindTarget();
    // Returning here leaves a new entry with an empty source, so the next draw with the same key
    // decodes and uploads again.
    if (!UseProgram()) {
        return;
    }
    ApplyState();
    const std::uint32_t targetStorage = m_target.kind == Kind::BackBuffer    ? m_buffers[0]
                                        : m_target.kind == Kind::FrontBuffer ? m_buffers[1]
                                                                             : m_target.storage;
    BindStages(targetStorage);
    glBindVertexArray(m_vertexArray);
    if (decoded != nullptr) {
        glBindBuffer(GL_ARRAY_BUFFER, decoded->buffer);
        if (!decodedValid) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_streamFloats.size() * sizeof(float)),
                         m_streamFloats.data(), GL_STATIC_DRAW);
            // The source is copied only together with the upload, which keeps the rule the
            // comparison above rests on: a matching source means the buffer holds its decoded
            // form.
            decoded->source.assign(source, source + sourceBytes);
            m_counters.vertex_bytes += m_streamFloats.size() * sizeof(float);
        }
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_streamFloats.size() * sizeof(float)),
                     m_streamFloats.data(), GL_STREAM_DRAW);
        m_counters.vertex_bytes += m_streamFloats.size() * sizeof(float);
    }
    // Inputs enabled by an earlier draw would go on reading with that draw's layout, so all are
    // turned off before this draw's own are turned on.
    for (GLuint input = 0; input < kVertexInputs; ++input) {
        glDisableVertexAttribArray(input);
    }
    const GLsizei stride = static_cast<GLsizei>(perVertex * sizeof(float));
    for (std::uint32_t u = 0; u < usedCount; ++u) {
        glEnableVertexAttribArray(used[u]);
        glVertexAttribPointer(used[u], 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(u * 4 * sizeof(float))));
    }
    // The element buffer binding is part of the vertex array, so this has to come after
    // glBindVertexArray.
    if (kept != nullptr) {
        if (kept->buffer == 0) {
            glGenBuffers(1, &kept->buffer);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kept->buffer);
        if (!indicesKept) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(std::uint16_t)), indices,
                         GL_STATIC_DRAW);
            // The copy and the highest index are stored with the upload, for FindKeptIndices and
            // the range test of later draws.
            kept->indices.assign(indices, indices + count);
            kept->highest = highest;
            m_counters.index_bytes += count * sizeof(std::uint16_t);
        }
    } else {
        if (m_indexBuffer == 0) {
            glGenBuffers(1, &m_indexBuffer);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(std::uint16_t)), indices,
                     GL_STREAM_DRAW);
        m_counters.index_bytes += count * sizeof(std::uint16_t);
    }
    glDrawElements(static_cast<GLenum>(mode), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
    ++m_counters.draws;
    ++m_counters.writes;
    m_counters.vertices += vertices;
}

// Each register is four floats. Values that would go past the last register are dropped without an
// error.
void GlDevice::SetVertexConstants(std::uint32_t firstRegister, const float* values, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count && firstRegister + i < kVertexConstantRegisters; ++i) {
        std::memcpy(m_vertexConstants[firstRegister + i], values + 4 * i, sizeof(float) * 4);
    }
}

// Null selects the fixed pixel path. Selecting a program copies it, so the caller's own may change
// afterwards, and loads its default constants over those set before; SetPixelConstant therefore
// has to follow this call.
void GlDevice::SetPixelProgram(const CombinerProgram* program)
{
    m_hasPixelProgram = program != nullptr;
    if (program != nullptr) {
        m_pixelProgram = *program;
        // Worked out once here, so that UseProgram can look a program up at each draw without
        // hashing the definition again.
        m_pixelKey = CombinerProgramKey(*program);
        for (std::uint32_t i = 0; i < kCombinerConstants; ++i) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                m_pixelConstants[i][k] = Quantise(program->constants[i][k]);
            }
        }
    }
}

void GlDevice::SetPixelConstant(std::uint32_t index, const float value[4])
{
    if (index < kCombinerConstants) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            m_pixelConstants[index][k] = Quantise(value[k]);
        }
    }
}

// States that cannot change a pixel are left off: the software renderer
// then skips the blend, the depth reads, and the discard that keeps it from
// testing depth before it shades.
bool BlendChangesColour(bool enabled, std::uint32_t source, std::uint32_t destination, std::uint32_t operation)
{
    // Source × 1 + destination × 0 is the source itself, so enabled blending with these three
    // values equals none.
    return enabled && !(source == BlendOne && destination == BlendZero && operation == BlendAdd);
}

bool DepthTestMatters(bool enabled, std::uint32_t function, bool writes)
{
    // Without the test every fragment passes and the stencil takes its
    // depth-pass operation: the same as a test that always passes and
    // writes nothing.
    return enabled && (function != CompareAlways || writes);
}

// Tells whether the test can drop any pixel at all. Alpha lies between 0 and 255, so "at least 0"
// and "at most 255" hold for each pixel and count as no test, while "at least 1" does not. The
// answer goes into the state that selects the fragment source.
bool AlphaTestRejects(bool enabled, std::uint32_t function, std::uint32_t reference)
{
    if (!enabled || function == CompareAlways) {
        return false;
    }
    // Alpha is compared in steps of 0 to 255.
    return !((function == CompareGreaterEqual && reference == 0) || (function == CompareLessEqual && reference >= 255));
}

// Sends the whole of the stored state at each draw, comparing nothing with the last one. That is
// needed after Clear, which changes the colour, depth and stencil write masks behind the stored
// values.
void GlDevice::ApplyState()
{
    auto rs = [this](RenderState s) { return m_renderStates[static_cast<std::uint32_t>(s)]; };
    if (BlendChangesColour(rs(RenderState::BlendEnable) != 0, rs(RenderState::SourceBlend),
                           rs(RenderState::DestinationBlend), rs(RenderState::BlendOperation))) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactorOf(rs(RenderState::SourceBlend)), BlendFactorOf(rs(RenderState::DestinationBlend)));
        glBlendEquation(BlendEquationOf(rs(RenderState::BlendOperation)));
    } else {
        glDisable(GL_BLEND);
    }
    // Without a depth buffer the test is off whatever the states say. The mask is sent only with
    // the test on, because OpenGL writes no depth while it is off.
    const bool depth = DepthTestMatters(rs(RenderState::DepthEnable) != 0 && m_targetDepth != 0,
                                        rs(RenderState::DepthFunction), rs(RenderState::DepthWriteEnable) != 0);
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(rs(RenderState::DepthFunction)));
        glDepthMask(rs(RenderState::DepthWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // The reference and both masks are cut to the 8 bits a D24S8 buffer holds. Pixels that fail
    // the stencil or the depth test keep their value; only the operation for passing pixels can be
    // set.
    if (rs(RenderState::StencilEnable) && m_targetDepth != 0) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareOf(rs(RenderState::StencilFunction)),
                      static_cast<GLint>(rs(RenderState::StencilReference) & 0xFF), rs(RenderState::StencilMask) & 0xFF);
        glStencilMask(rs(RenderState::StencilWriteMask) & 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, StencilOperationOf(rs(RenderState::StencilPassOperation)));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Winding on the console's screen (y downwards) is the reverse of
    // OpenGL's counting with rows from the top: a clockwise triangle on the
    // console has a positive area here.
    switch (rs(RenderState::CullMode)) {
    case CullClockwise:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        break;
    case CullCounterClockwise:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    // Both values are stored as float bits. glPolygonOffset takes the slope factor first and the
    // constant bias second.
    if (rs(RenderState::DepthOffsetEnable)) {
        float slope = 0.0f;
        float bias = 0.0f;
        const std::uint32_t slopeBits = rs(RenderState::DepthOffsetSlope);
        const std::uint32_t biasBits = rs(RenderState::DepthOffsetBias);
        std::memcpy(&slope, &slopeBits, sizeof(slope));
        std::memcpy(&bias, &biasBits, sizeof(bias));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(slope, bias);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    const std::uint32_t mask = rs(RenderState::ColourWriteMask);
    // The four low bits stand for red, green, blue and alpha in that order, so a mask of 7 leaves
    // alpha as it is.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

// Gathers the states that choose a shader and leaves out their numbers, which UploadUniforms
// sends. A new fog range or alpha reference can thus reuse a linked program, while turning fog on
// asks for another one.
PixelProgramState GlDevice::CurrentPixelProgramState() const
{
    auto rs = [this](RenderState r) { return m_renderStates[static_cast<std::uint32_t>(r)]; };
    PixelProgramState state;
    state.alpha_test = AlphaTestRejects(rs(RenderState::AlphaTestEnable) != 0, rs(RenderState::AlphaFunction),
                                        rs(RenderState::AlphaReference) & 0xFF);
    state.fog = rs(RenderState::FogEnable) != 0;
    state.projected = 0;
    state.bumped = 0;
    state.regions = 0;
    const std::uint32_t firstBump = static_cast<std::uint32_t>(TextureStageState::BumpMatrix00);
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const Handle* bound = FindHandle(m_stageTextures[s]);
        if (bound != nullptr && bound->region) {
            // Bit s stands for stage s: regions on stages 0 and 2 give 1 | 4 = 5. The inside bit
            // is set only for a stage that has a region.
            state.regions |= static_cast<std::uint8_t>(1u << s);
            if (m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::InsideRegion)] != 0) {
                state.inside |= static_cast<std::uint8_t>(1u << s);
            }
        }
        if (m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::Projected)] != 0) {
            state.projected |= static_cast<std::uint8_t>(1u << s);
        }
        // Stage 0 does not count as bumped, because the loop condition fails for it at once. Any
        // other stage does as soon as one of its four matrix entries is not zero.
        for (std::uint32_t k = 0; k < 4 && s > 0; ++k) {
            if (FloatOfBits(m_stageStates[s][firstBump + k]) != 0.0f) {
                state.bumped |= static_cast<std::uint8_t>(1u << s);
            }
        }
    }
    return state;
}

// Makes current the program for this mix of vertex program, pixel program and state, building it
// on first use, and sends its uniforms. False means there is nothing to draw with, and the draw is
// dropped. A pixel key of 0 stands for the fixed pixel path.
bool GlDevice::UseProgram()
{
    const std::uint64_t pixelKey = m_hasPixelProgram ? m_pixelKey : 0;
    const PixelProgramState state = CurrentPixelProgramState();
    const auto key = std::make_tuple(m_vertexProgram, pixelKey, state.Key());
    auto it = m_programs.find(key);
    if (it == m_programs.end()) {
        std::string vertexSource;
        if (m_vertexProgram >= kFirstCustomProgram && m_vertexProgram - kFirstCustomProgram < m_customBodies.size()) {
            vertexSource = VertexSourceFromBody(m_customBodies[m_vertexProgram - kFirstCustomProgram]);
        } else if (!VertexProgramSource(m_vertexProgram, vertexSource)) {
            return false;
        }
        const std::string fragmentSource =
            m_hasPixelProgram ? CombinerFragmentSource(m_pixelProgram, state) : FixedFragmentSource(state);
        Program program;
        GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
        GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
        if (vs != 0 && fs != 0) {
            program.name = glCreateProgram();
            glAttachShader(program.name, vs);
            glAttachShader(program.name, fs);
            // The output's location has to be set before linking; set later, it would wait for
            // another link.
            glBindFragDataLocation(program.name, 0, "oColour");
            glLinkProgram(program.name);
            GLint ok = 0;
            glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
            if (!ok) {
                glDeleteProgram(program.name);
                program.name = 0;
            }
        }
        // The linked program keeps attached shaders alive until it is deleted itself, so their
        // names can go now. Deleting 0, after a failed compile, is ignored by OpenGL.
        glDeleteShader(vs);
        glDeleteShader(fs);
        if (program.name != 0) {
            // A uniform the shader does not use gets location -1, and glUniform calls on -1 do
            // nothing. UploadUniforms can therefore send all values without asking which of them
            // exist.
            program.constants = glGetUniformLocation(program.name, "c");
            program.shift = glGetUniformLocation(program.name, "uShift");
            program.viewport = glGetUniformLocation(program.name, "uViewport");
            program.pixelConstants = glGetUniformLocation(program.name, "pc");
            program.stages = glGetUniformLocation(program.name, "uStage");
            program.alphaTest = glGetUniformLocation(program.name, "uAlphaTest");
            program.fog = glGetUniformLocation(program.name, "uFog");
            program.bump = glGetUniformLocation(program.name, "uBump");
            program.fogColour = glGetUniformLocation(program.name, "uFogColour");
            program.region = glGetUniformLocation(program.name, "uRegion");
            program.clamp = glGetUniformLocation(program.name, "uClamp");
            // One bit for each stage whose texture the shader reads. The fixed pixel path counts
            // all stages as read.
            program.sampled = m_hasPixelProgram ? CombinerSampledStages(m_pixelProgram, state) : (1u << kTextureStages) - 1;
            glUseProgram(program.name);
            m_boundProgram = program.name;
            // The samplers are named t0, t1 and so on, and each is tied once to the texture unit
            // of its own number. glUniform1i works on the current program, so glUseProgram has to
            // come first.
            for (GLint s = 0; s < static_cast<GLint>(kTextureStages); ++s) {
                const char name[3] = {'t', static_cast<char>('0' + s), '\0'};
                glUniform1i(glGetUniformLocation(program.name, name), s);
            }
        }
        // A failed build is stored too, with name 0: later draws with the same key return false at
        // once instead of compiling again.
        it = m_programs.emplace(key, program).first;
    }
    if (it->second.name == 0) {
        return false;
    }
    // BindStages and NoteDrain read this to ignore textures that are bound but not sampled, so it
    // has to be right before they run.
    m_sampledStages = it->second.sampled;
    if (it->second.name != m_boundProgram) {
        glUseProgram(it->second.name);
        m_boundProgram = it->second.name;
        ++m_counters.program_changes;
    }
    UploadUniforms(it->second);
    return true;
}

// Sends the values that may differ from draw to draw. The program must be current already, as
// glUniform calls name no program.
void GlDevice::UploadUniforms(const Program& program)
{
    glUniform4fv(program.constants, kVertexConstantRegisters, &m_vertexConstants[0][0]);
    glUniform4fv(program.pixelConstants, kCombinerConstants, &m_pixelConstants[0][0]);
    // At least 1, so that an empty viewport causes no division by zero here.
    const float w = static_cast<float>(std::max(1, m_viewport[2]));
    const float h = static_cast<float>(std::max(1, m_viewport[3]));
    // Turns a pixel offset into clip units, where a viewport w pixels wide spans 2. With no offset
    // and a width of 640, x is 0.5 × 2 / 640 = 1 / 640, which is half a pixel.
    glUniform4f(program.shift, (m_offset[0] + 0.5f) * 2.0f / w, (m_offset[1] + 0.5f) * 2.0f / h, 0.0f, 0.0f);
    glUniform4f(program.viewport, static_cast<float>(m_viewport[0]), static_cast<float>(m_viewport[1]), w, h);
    float stages[kTextureStages][4] = {};
    float regions[kTextureStages][4] = {};
    float clamps[kTextureStages][4] = {};
    bool anyRegion = false;
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t storage = Resolve(m_stageTextures[s]);
        // The four numbers of a stage are the coordinate scale in x and y, 1 if a texture is
        // bound, and 1 if the coordinates are projected.
        stages[s][0] = stages[s][1] = 1.0f;
        stages[s][3] = m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::Projected)] != 0 ? 1.0f : 0.0f;
        if (storage != 0) {
            stages[s][2] = 1.0f;
            const float sw = static_cast<float>(m_storages[storage].width);
            const float sh = static_cast<float>(m_storages[storage].height);
            const Handle* bound = FindHandle(m_stageTextures[s]);
            const bool region = bound != nullptr && bound->region;
            if (IsLinear(m_storages[storage].format)) {
                stages[s][0] = 1.0f / sw;
                stages[s][1] = 1.0f / sh;
            } else if (region) {
                // Coordinates from 0 to 1 have to span the region and not the storage: a region 64
                // wide in a storage 256 wide scales by 0.25. A linear format takes the branch
                // above even in a region, since its coordinates already count texels.
                stages[s][0] = static_cast<float>(bound->rect.w) / sw;
                stages[s][1] = static_cast<float>(bound->rect.h) / sh;
            }
            if (region) {
                // Coordinates move to the region's origin and stop at its edge
                // texels' centres: clamped there, linear and point sampling
                // read what clamping at the edge of a texture of its own reads.
                const Rect& r = bound->rect;
                regions[s][0] = static_cast<float>(r.x) / sw;
                regions[s][1] = static_cast<float>(r.y) / sh;
                // For a region from 64 to 128 in a storage 256 wide, the limits are 64.5 / 256 and
                // 127.5 / 256.
                clamps[s][0] = (static_cast<float>(r.x) + 0.5f) / sw;
                clamps[s][1] = (static_cast<float>(r.y) + 0.5f) / sh;
                clamps[s][2] = (static_cast<float>(r.x + r.w) - 0.5f) / sw;
                clamps[s][3] = (static_cast<float>(r.y + r.h) - 0.5f) / sh;
                anyRegion = true;
            }
        }
    }
    glUniform4fv(program.stages, kTextureStages, &stages[0][0]);
    if (anyRegion) {
        glUniform4fv(program.region, kTextureStages, &regions[0][0]);
        glUniform4fv(program.clamp, kTextureStages, &clamps[0][0]);
    }
    float bump[kTextureStages][4] = {};
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t first = static_cast<std::uint32_t>(TextureStageState::BumpMatrix00);
        for (std::uint32_t k = 0; k < 4; ++k) {
            bump[s][k] = FloatOfBits(m_stageStates[s][first + k]);
        }
    }
    glUniform4fv(program.bump, kTextureStages, &bump[0][0]);
    const std::uint32_t alphaFunction =
        m_renderStates[static_cast<std::uint32_t>(RenderState::AlphaTestEnable)]
            ? m_renderStates[static_cast<std::uint32_t>(RenderState::AlphaFunction)]
            : 0;
    glUniform4f(program.alphaTest, static_cast<float>(alphaFunction),
                static_cast<float>(m_renderStates[static_cast<std::uint32_t>(RenderState::AlphaReference)] & 0xFF),
                0.0f, 0.0f);
    const std::uint32_t fogColour = m_renderStates[static_cast<std::uint32_t>(RenderState::FogColour)];
    glUniform4f(program.fog, FloatOfBits(m_renderStates[static_cast<std::uint32_t>(RenderState::FogStart)]),
                FloatOfBits(m_renderStates[static_cast<std::uint32_t>(RenderState::FogEnd)]),
                m_renderStates[static_cast<std::uint32_t>(RenderState::FogEnable)] != 0 ? 1.0f : 0.0f, 0.0f);
    glUniform4f(program.fogColour, static_cast<float>((fogColour >> 16) & 0xFF) / 255.0f,
                static_cast<float>((fogColour >> 8) & 0xFF) / 255.0f, static_cast<float>(fogColour & 0xFF) / 255.0f,
                1.0f);
}

// Binds the textures and samplers of a draw. Before that it settles how a draw may sample the
// storage it also draws into, with a barrier or with a copy. It relies on m_boundScissor from
// BindTarget and m_sampledStages from UseProgram.
void GlDevice::BindStages(std::uint32_t targetStorage)
{
    // The texels of the target's storage this draw reads: a region and the
    // texels around it (linear filtering at its edge texels' centres
    // touches its neighbours with no weight), else the whole storage.
    Rect reads[kTextureStages];
    std::uint32_t readCount = 0;
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t storage = Resolve(m_stageTextures[s]);
        // A texture that is bound but not sampled does not count, even when it is the target, so
        // it causes neither a barrier nor a copy.
        if (storage == 0 || storage != targetStorage || ((m_sampledStages >> s) & 1u) == 0) {
            continue;
        }
        const Handle* bound = FindHandle(m_stageTextures[s]);
        Rect r = RectOf(*bound, storage);
        if (bound->region) {
            // One texel more on each side makes the rectangle begin one earlier and grow by two:
            // 64 to 128 becomes 63 to 129.
            r = Rect{r.x - 1, r.y - 1, r.w + 2, r.h + 2};
        }
        reads[readCount++] = r;
    }
    const std::span<const Rect> read(reads, readCount);
    const bool readsTarget = readCount != 0;
    // The scissor bounds all that the draw can change, whatever its triangles cover, and is in
    // storage coordinates like the read rectangles.
    const Rect written{m_boundScissor[0], m_boundScissor[1], m_boundScissor[2], m_boundScissor[3]};
    bool selfRead = false;
    for (const Rect& r : read) {
        selfRead = selfRead || r.Overlaps(written);
    }
    // Where the driver has texture barriers, a draw that reads what an
    // earlier draw into this target wrote (or writes what one read) waits
    // for it behind a barrier, and so does one that reads the very texels it
    // draws; other draws share the renderer's piece of work. A draw that
    // reads the texels it draws reads each at the pixel it draws (the
    // passes that do so read one to one): a later draw over them needs no
    // barrier for that read. Without barriers, a draw that reads its target
    // reads a copy of it.
    GLuint copy = 0;
    bool barrier = false;
    if (m_hasBarrier && !m_copyReadTargets) {
        // The barrier comes before the new rectangles are noted, because Barrier empties the lists
        // and would lose them.
        if (NeedsBarrier(written, read, selfRead)) {
            Barrier();
            barrier = true;
        }
        Rect elsewhere[kTextureStages];
        std::uint32_t elsewhereCount = 0;
        for (const Rect& r : read) {
            if (!r.Overlaps(written)) {
                elsewhere[elsewhereCount++] = r;
            }
        }
        NoteAccess(written, std::span<const Rect>(elsewhere, elsewhereCount));
    } else if (readsTarget) {
        const Storage& t = m_storages[targetStorage];
        const GlFormat gl = GlFormatOf(t.format);
        // The copy is allocated again only when the target's size or format differs from the last
        // one, so a row of draws into one target shares it.
        if (m_copyTexture == 0 || m_copySize[0] != t.width || m_copySize[1] != t.height || m_copyFormat != t.format) {
            if (m_copyTexture == 0) {
                glGenTextures(1, &m_copyTexture);
            }
            glBindTexture(GL_TEXTURE_2D, m_copyTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, static_cast<GLsizei>(t.width),
                         static_cast<GLsizei>(t.height), 0, gl.format, gl.type, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            m_copySize[0] = t.width;
            m_copySize[1] = t.height;
            m_copyFormat = t.format;
        }
        glBindTexture(GL_TEXTURE_2D, m_copyTexture);
        // The copy serves targets of every format: its swizzle is the target's.
        const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        const GLint straight[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA,
                         t.format == PixelFormat::LinearL8 ? grey : straight);
        glDisable(GL_SCISSOR_TEST);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(t.width),
                            static_cast<GLsizei>(t.height));
        glEnable(GL_SCISSOR_TEST);
        copy = m_copyTexture;
    }
    // Called once the barrier is decided, as a barrier counts as a drain by itself.
    NoteDrain(targetStorage, barrier);
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t storage = Resolve(m_stageTextures[s]);
        glActiveTexture(GL_TEXTURE0 + s);
        GLuint name = storage != 0 ? m_storages[storage].texture : 0;
        // All stages that hold the target read the copy, so none of them samples the texture being
        // drawn into.
        if (copy != 0 && storage == targetStorage) {
            name = copy;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        glBindSampler(s, m_samplers[s]);
    }
    // Other methods call glBindTexture without choosing a unit and rely on unit 0 being active.
    glActiveTexture(GL_TEXTURE0);
    // The samplers keep their settings between draws, so they are written again only after a stage
    // state has been set.
    if (m_samplersDirty) {
        for (std::uint32_t s = 0; s < kTextureStages; ++s) {
            const std::uint32_t* st = m_stageStates[s];
            glSamplerParameteri(m_samplers[s], GL_TEXTURE_WRAP_S,
                                AddressOf(st[static_cast<std::uint32_t>(TextureStageState::AddressU)]));
            glSamplerParameteri(m_samplers[s], GL_TEXTURE_WRAP_T,
                                AddressOf(st[static_cast<std::uint32_t>(TextureStageState::AddressV)]));
            const bool magLinear = st[static_cast<std::uint32_t>(TextureStageState::MagFilter)] == FilterLinear;
            const bool minLinear = st[static_cast<std::uint32_t>(TextureStageState::MinFilter)] == FilterLinear;
            // Textures have one level, so the mip filter has nothing to choose.
            glSamplerParameteri(m_samplers[s], GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(m_samplers[s], GL_TEXTURE_MIN_FILTER, minLinear ? GL_LINEAR : GL_NEAREST);
        }
        m_samplersDirty = false;
    }
}

// Tells whether a draw has to wait for earlier ones of the same scene: when it writes texels one
// of them read, or reads texels one of them wrote. After a draw into columns 0 to 64, reading 32
// to 96 needs a barrier and reading 128 to 192 does not. Two writes to one place need none, since
// OpenGL keeps them in order.
bool GlDevice::NeedsBarrier(const Rect& write, std::span<const Rect> reads, bool selfRead) const
{
    if (!m_hasBarrier || m_copyReadTargets) {
        return false;
    }
    if (selfRead) {
        return true;
    }
    for (const Rect& r : m_sceneReads) {
        if (r.Overlaps(write)) {
            return true;
        }
    }
    for (const Rect& w : m_sceneWrites) {
        for (const Rect& r : reads) {
            if (w.Overlaps(r)) {
                return true;
            }
        }
    }
    return false;
}

// Adds a draw's or a clear's rectangles to the scene, for NeedsBarrier to test later ones against.
// An empty write is left out, as it changed nothing. The lists grow until another target is bound
// or Barrier clears them.
void GlDevice::NoteAccess(const Rect& write, std::span<const Rect> reads)
{
    if (!m_hasBarrier || m_copyReadTargets) {
        return;
    }
    if (write.w > 0 && write.h > 0) {
        m_sceneWrites.push_back(write);
    }
    m_sceneReads.insert(m_sceneReads.end(), reads.begin(), reads.end());
}

void GlDevice::NoteDrain(std::uint32_t targetStorage, bool barrier)
{
    // Mesa's llvmpipe keeps each piece of work (scene) in a ring after it
    // has finished it, still naming its target storages, until it starts a
    // new piece in that slot; it starts each piece in the lowest slot whose
    // work is finished. When a draw binds its textures it finishes
    // everything queued if one of them is the bound framebuffer's, or is
    // named as a target by any piece of the ring, finished or not; a texture
    // barrier finishes everything too. Nothing else waits: a change of
    // target, a flush or a fence. So a storage drawn into makes its sampler
    // wait until a later piece has taken its slot, however long ago the
    // renderer finished it; a finish with nothing queued costs nothing.
    bool drains = barrier;
    // The two flags differ on purpose: finishes updates the ring, while drains only says whether
    // to count. A named storage with nothing queued sets the first and not the second.
    bool finishes = barrier;
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::uint32_t storage = Resolve(m_stageTextures[s]);
        if (storage == 0 || ((m_sampledStages >> s) & 1u) == 0) {
            continue;
        }
        if (storage == targetStorage || storage == m_boundDepth) {
            drains = finishes = true;
        } else if (Named(storage)) {
            finishes = true;
            drains = drains || AnyQueued();
        }
    }
    if (finishes) {
        FinishPieces(m_piecesStarted);
    }
    if (drains) {
        ++m_counters.drains;
    }
    // Finishing ends the open piece as well, so the draw that caused it has to open a new one for
    // itself.
    OpenPiece();
}

// Starts a piece of work for the bound target, unless one is open already, and puts it in the
// lowest slot that is not queued. Taking a slot replaces the storages it named, which is what lets
// Named forget an old target.
void GlDevice::OpenPiece()
{
    if (m_openPiece != kNoPiece) {
        return;
    }
    // The renderer is taken to have caught up with all but the last piece
    // handed over to it: which pieces it has finished depends on its
    // threads, and the count must not.
    std::uint64_t last = 0;
    for (const Piece& piece : m_ring) {
        if (piece.queued) {
            last = std::max(last, piece.order);
        }
    }
    // Leaves at most one piece queued. From an empty ring, the first piece takes slot 0 and the
    // second slot 1; at the third only the second still counts as queued, so slot 0 is used again.
    for (Piece& piece : m_ring) {
        piece.queued = piece.queued && piece.order == last;
    }
    std::size_t slot = 0;
    while (slot < m_ring.size() && m_ring[slot].queued) {
        ++slot;
    }
    if (slot == m_ring.size()) {
        if (m_ring.size() < kRingSlots) {
            m_ring.emplace_back();
        } else {
            // With every slot queued and no room to grow, the first slot is waited for and taken
            // over.
            slot = 0;
            FinishPieces(m_ring[0].order);
        }
    }
    // The order number rises with each piece and is not reset, so a fence can remember a number
    // and later finish exactly the pieces up to it.
    m_ring[slot] = Piece{m_boundColour, m_boundDepth, ++m_piecesStarted, true};
    m_openPiece = slot;
}

// Marks the pieces up to an order number as finished; m_piecesStarted stands for all of them.
// Finished pieces stay in the ring with the storages they name, which Named depends on.
void GlDevice::FinishPieces(std::uint64_t upTo)
{
    for (Piece& piece : m_ring) {
        if (piece.order <= upTo) {
            piece.queued = false;
        }
    }
    // A finished piece takes no more work, so the next clear or draw has to open another.
    if (m_openPiece != kNoPiece && m_ring[m_openPiece].order <= upTo) {
        m_openPiece = kNoPiece;
    }
}

// Tells whether a piece names the storage as its colour or depth target. Finished pieces count
// too, as the renderer looks at them when it binds a texture. Index 0 is excluded because a piece
// without a depth buffer stores 0 there.
bool GlDevice::Named(std::uint32_t storage) const
{
    if (storage == 0) {
        return false;
    }
    for (const Piece& piece : m_ring) {
        if (piece.colour == storage || piece.depth == storage) {
            return true;
        }
    }
    return false;
}

bool GlDevice::AnyQueued() const
{
    for (const Piece& piece : m_ring) {
        if (piece.queued) {
            return true;
        }
    }
    return false;
}

// Makes what was drawn so far visible to sampling in the same target. Nothing earlier can clash
// with later draws after that, so both lists start empty and the ring counts as finished.
void GlDevice::Barrier()
{
    glTextureBarrier();
    FinishPieces(m_piecesStarted);
    ++m_counters.scenes;
    m_sceneWrites.clear();
    m_sceneReads.clear();
}

// Draws vertices from one interleaved array in the caller's own layout. Unlike DrawStreams it
// decodes nothing, leaving OpenGL to read each element, and it uploads the array afresh at each
// call. Types without a GL equivalent, the quads, are first written out as triangles.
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
        // Each quad of a strip after the first adds two vertices: 6 vertices make (6 - 2) / 2 = 2
        // quads. Fewer than 4 make none, which also keeps the subtraction from wrapping.
        const std::uint32_t quads = strip ? (count >= 4 ? (count - 2) / 2 : 0) : count / 4;
        m_expanded.resize(static_cast<std::size_t>(quads) * 6 * layout.stride);
        std::uint8_t* out = m_expanded.data();
        for (std::uint32_t q = 0; q < quads; ++q) {
            std::uint32_t v[4];
            if (strip) {
                // A strip stores its vertices in pairs, so the last two corners are swapped to go
                // round the edge: quad 0 is 0, 1, 3, 2 and quad 1 is 2, 3, 5, 4.
                const std::uint32_t b = q * 2;
                v[0] = b;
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
    // Too few vertices for one quad leave nothing to draw.
    if (drawn == 0) {
        return;
    }
    BindTarget();
    if (!UseProgram()) {
        return;
    }
    ApplyState();
    const std::uint32_t targetStorage = m_target.kind == Kind::BackBuffer    ? m_buffers[0]
                                        : m_target.kind == Kind::FrontBuffer ? m_buffers[1]
                                                                             : m_target.storage;
    BindStages(targetStorage);
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<std::size_t>(drawn) * layout.stride), bytes,
                 GL_STREAM_DRAW);
    m_counters.vertex_bytes += static_cast<std::uint64_t>(drawn) * layout.stride;
    for (GLuint input = 0; input < kVertexInputs; ++input) {
        glDisableVertexAttribArray(input);
    }
    for (std::uint32_t e = 0; e < layout.count; ++e) {
        const VertexElement& element = layout.elements[e];
        // An element that reaches past the stride would read into the next vertex, or past the
        // buffer at the last one. It is skipped and its input stays off, while the other elements
        // are still used.
        if (element.input >= 8 || element.offset + ElementSize(element.type) > layout.stride) {
            continue;
        }
        const void* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(element.offset));
        glEnableVertexAttribArray(element.input);
        if (element.type == VertexElementType::Colour) {
            // With GL_BGRA as its size, OpenGL takes the bytes of the ARGB word in memory order B,
            // G, R, A and scales 0 to 255 to the range 0 to 1.
            glVertexAttribPointer(element.input, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE,
                                  static_cast<GLsizei>(layout.stride), offset);
        } else {
            const GLint size = static_cast<GLint>(ElementSize(element.type) / 4);
            glVertexAttribPointer(element.input, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(layout.stride),
                                  offset);
        }
    }
    glDrawArrays(mode, 0, static_cast<GLsizei>(drawn));
    ++m_counters.draws;
    ++m_counters.writes;
    m_counters.vertices += drawn;
}

// Hands the commands queued so far to the renderer without waiting for them.
void GlDevice::KickOff()
{
    glFlush();
    ClosePiece();
    ++m_counters.flushes;
}

void GlDevice::BeginVisibilityTest(std::uint32_t index)
{
    // OpenGL runs one samples-passed query at a time and refuses a second, so a test still running
    // is ended first.
    if (m_queryRunning) {
        EndVisibilityTest();
    }
    GLuint& query = m_queries[index];
    // The query object is made on first use of the index and then reused. Beginning it again
    // discards its earlier result.
    if (query == 0) {
        glGenQueries(1, &query);
    }
    glBeginQuery(GL_SAMPLES_PASSED, query);
    m_queryRunning = true;
    // The frame is noted for GetVisibilityTestResult, which answers only tests from before the
    // current one.
    m_queryFrames[index] = m_presents;
}

void GlDevice::EndVisibilityTest()
{
    if (m_queryRunning) {
        glEndQuery(GL_SAMPLES_PASSED);
        m_queryRunning = false;
    }
}

bool GlDevice::GetVisibilityTestResult(std::uint32_t index, std::uint32_t& pixels)
{
    const auto it = m_queries.find(index);
    if (it == m_queries.end() || it->second == 0) {
        return false;
    }
    // A test of an earlier frame is answered, waiting if the renderer has
    // not got to it yet: its frame has been handed over whole, so the wait
    // is short. A test of this frame is never answered, even when the
    // renderer has finished it: whether it had would depend on the
    // renderer's threads, so one run would draw its flares differently from
    // the next (and asking would hand the renderer the frame so far).
    const auto frame = m_queryFrames.find(index);
    // A test begun while m_presents is 5 is refused until Present makes it 6.
    const bool earlierFrame = frame != m_queryFrames.end() && frame->second < m_presents;
    if (!earlierFrame) {
        return false;
    }
    ++m_counters.waits;
    GLuint samples = 0;
    glGetQueryObjectuiv(it->second, GL_QUERY_RESULT, &samples);
    pixels = samples;
    return true;
}

// Marks a point in the command stream that IsFencePending and BlockOnFence can ask about by
// number.
std::uint32_t GlDevice::InsertFence()
{
    const std::uint32_t fence = m_nextFence++;
    m_fences[fence] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ClosePiece();
    // Remembers the last piece started before the fence, so that passing the fence finishes the
    // pieces up to this one and not those drawn later.
    m_fencePieces[fence] = m_piecesStarted;
    ++m_counters.flushes;
    return fence;
}

// Asks without waiting. The first call that finds the fence passed also deletes it, and from then
// on it is unknown, which is answered with false as well.
bool GlDevice::IsFencePending(std::uint32_t fence)
{
    auto it = m_fences.find(fence);
    if (it == m_fences.end()) {
        return false;
    }
    GLint status = GL_SIGNALED;
    glGetSynciv(it->second, GL_SYNC_STATUS, 1, nullptr, &status);
    if (status == GL_SIGNALED) {
        // The piece number has to be read before its entry is erased on the next line.
        FinishPieces(m_fencePieces[fence]);
        m_fencePieces.erase(fence);
        glDeleteSync(it->second);
        m_fences.erase(it);
        return false;
    }
    return true;
}

// Waits until the renderer has passed the fence, then deletes it. An unknown fence, or one that
// has already passed and been deleted, returns at once.
void GlDevice::BlockOnFence(std::uint32_t fence)
{
    auto it = m_fences.find(fence);
    if (it == m_fences.end()) {
        return;
    }
    // Each round waits up to one second and a timeout starts another. Any other result, an error
    // included, ends the loop. The flush bit sends the fence to the renderer; without it, the wait
    // could be for a command still held back.
    while (glClientWaitSync(it->second, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull) == GL_TIMEOUT_EXPIRED) {
    }
    ++m_counters.waits;
    // What was queued before the fence is finished; what came after it may
    // not be.
    FinishPieces(m_fencePieces[fence]);
    m_fencePieces.erase(fence);
    glDeleteSync(it->second);
    m_fences.erase(it);
}

// Looks up the buffer kept for an index list, by address and count. Null means the list is too
// short to be worth keeping or the table is full, and the caller uses the shared buffer. An entry
// with matched false must be filled by the caller: its buffer, its copy of the indices and their
// highest value.
GlDevice::KeptIndices* GlDevice::FindKeptIndices(const std::uint16_t* indices, std::uint32_t count, bool& matched)
{
    matched = false;
    if (count < kKeptIndicesMinimum) {
        return nullptr;
    }
    const auto key = std::make_pair(indices, count);
    auto found = m_keptIndices.find(key);
    if (found == m_keptIndices.end()) {
        if (m_keptIndices.size() >= kKeptIndicesMaximum) {
            return nullptr;
        }
        found = m_keptIndices.emplace(key, KeptIndices{}).first;
    }
    KeptIndices& kept = found->second;
    kept.last_used = m_presents;
    // The address alone proves nothing, since memory is reused: the quad indices of
    // DrawIndexedStreams, for one, are rebuilt in the same vector at each call. An entry just made
    // has no indices and so does not match.
    matched = kept.indices.size() == count &&
              std::memcmp(kept.indices.data(), indices, count * sizeof(std::uint16_t)) == 0;
    return &kept;
}

void GlDevice::DropIdleDecoded()
{
    // An entry counts as used whenever a draw looks it up, even if its contents had to be uploaded
    // again.
    DropIdleBuffers(m_keptIndices, m_presents, kDecodedIdleFrames);
    DropIdleBuffers(m_decoded, m_presents, kDecodedIdleFrames);
}

// Ends the frame: the finished back buffer becomes the front one and is shown, or only flushed
// without a window. The frame counter rises first, so visibility tests begun before this call can
// be answered after it and idle buffers are judged by the new count.
void GlDevice::Present()
{
    ++m_presents;
    ++m_counters.writes;
    DropIdleDecoded();
    // Only the indices change places; no texels are copied. The new back buffer therefore still
    // holds an older frame until it is cleared or drawn over.
    std::swap(m_buffers[0], m_buffers[1]);
    if (m_context->IsWindow()) {
        const Storage& shown = m_storages[m_buffers[1]];
        m_context->ShowFrame(FramebufferOf(m_buffers[1], 0), shown.width, shown.height);
        // ShowFrame may bind framebuffers of its own, so the next BindTarget must not rely on the
        // last one sent.
        m_boundFramebuffer = 0xFFFFFFFFu;
    } else {
        glFlush();
    }
    ClosePiece();
    ++m_counters.flushes;
    m_evenField = !m_evenField;
}

// Reads a colour surface as ARGB words, row after row without gaps; a region gives only its own
// rectangle. False for an unknown handle or a depth surface. Waits for the renderer, and counts as
// a wait.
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
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferOf(storage, 0));
    argb.assign(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h), 0);
    ++m_counters.waits;
    if (s.format == PixelFormat::LinearL8) {
        std::vector<std::uint8_t> grey(argb.size());
        glReadPixels(r.x, r.y, r.w, r.h, GL_RED, GL_UNSIGNED_BYTE, grey.data());
        for (std::size_t i = 0; i < grey.size(); ++i) {
            // Spreads one grey byte over the three colour channels with full alpha: 0x80 ×
            // 0x010101 = 0x808080, which gives 0xFF808080.
            argb[i] = 0xFF000000u | grey[i] * 0x010101u;
        }
    } else {
        glReadPixels(r.x, r.y, r.w, r.h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Reads a depth surface as floats from 0 to 1, whether it holds 16 or 24 bits. The whole storage
// is read, and a surface of a colour format gives false.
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
