// The device made and set up, and its frame presented; the renderer's workers
// lowered beneath the thread that feeds them.
#include "platform/opengl/GlDevice.h"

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

} // namespace

// Finds the workers by going through this process's threads and comparing their names, and gives
// each match a weaker priority than the caller's. Returns how many it found, whether or not the
// system allowed the change; 0 also when the caller's priority or the thread list cannot be read.
std::uint32_t LowerRendererWorkers(int steps)
{
    // -1 is a valid priority as well as the error answer, so only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    if (own == -1 && errno != 0) {
        return 0;
    }
    // A higher value is a weaker priority and 19 is the weakest: from 0 three steps give 3, from
    // 18 they give 19. Negative steps count as none, so workers are never set above the caller.
    const int lowered = std::min(own + std::max(steps, 0), 19);
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    std::uint32_t found = 0;
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        // Passes over "." and "..", and any entry that is not wholly a positive number.
        if (end == entry->d_name || *end != '\0' || tid <= 0) {
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
        // A thread may end between the listing and the open; its name then stays empty and matches
        // nothing.
        char name[32] = {};
        if (FILE* file = std::fopen(path, "r")) {
            const bool read = std::fgets(name, sizeof name, file) != nullptr;
            std::fclose(file);
            if (!read) {
                continue;
            }
        }
        // Only the first eight characters count, so a numbered worker such as "llvmpipe-3"
        // matches, and the line end that comm adds does no harm.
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
    // Takes up index 0, so that a storage number of 0 can mean "none", as the tests in Init read
    // it.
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
        // Each stage starts with the texture coordinate set of its own number.
        m_stageStates[s][static_cast<std::uint32_t>(TextureStageState::TexCoordIndex)] = s;
    }
}

bool GlDevice::Init(std::string& error)
{
    const std::uint32_t w = m_parameters.width;
    const std::uint32_t h = m_parameters.height;
    if (w == 0 || h == 0 || w > 4096 || h > 4096) {
        error = "the display size " + std::to_string(w) + " x " + std::to_string(h) + " cannot be made";
        return false;
    }
    // Any format other than R5G6B5 gets 32-bit buffers; the depth buffer below likewise falls back
    // to D24S8 for anything but D16.
    const PixelFormat colour = m_parameters.back_buffer_format == PixelFormat::R5G6B5 ? PixelFormat::R5G6B5
                                                                                      : PixelFormat::LinearA8R8G8B8;
    m_buffers[0] = NewStorage(w, h, colour, nullptr);
    m_buffers[1] = NewStorage(w, h, colour, nullptr);
    if (m_buffers[0] == 0 || m_buffers[1] == 0) {
        error = "the back and front buffers cannot be made";
        return false;
    }
    // These handles carry a kind and 0, not a storage number, so Present can swap the two storages
    // without changing a handle.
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
        m_depthHandle = NewHandle(Kind::Surface, m_depthStorage);
        m_targetDepth = m_depthStorage;
        // The storage is now in use as the current depth target as well as through m_depthHandle,
        // and that second use takes its own reference.
        AddReference(m_depthStorage);
    }
    m_target = Handle{Kind::BackBuffer, 0};
    m_viewport[2] = static_cast<std::int32_t>(w);
    m_viewport[3] = static_cast<std::int32_t>(h);

    glGenVertexArrays(1, &m_vertexArray);
    glGenSamplers(kTextureStages, m_samplers);
    // Rows are packed without padding. With GL's default of 4, a row of three 16-bit pixels would
    // take 8 bytes instead of 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    glGenTextures(1, &m_emptyTexture);
    glBindTexture(GL_TEXTURE_2D, m_emptyTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // With this test on, GL cuts clears as well as draws to the scissor box, so the box must be
    // right before either.
    glEnable(GL_SCISSOR_TEST);
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The version is read as two digits: 4.3 gives 43, enough for image copies, while the texture
    // barrier, core from 4.5, then depends on an extension.
    m_hasBarrier = major * 10 + minor >= 45 || epoxy_has_gl_extension("GL_ARB_texture_barrier") ||
                   epoxy_has_gl_extension("GL_NV_texture_barrier");
    m_hasCopyImage = major * 10 + minor >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    // GL keeps an error until it is read, so this one test also catches a failure in the calls
    // before it.
    if (glGetError() != GL_NO_ERROR) {
        error = "OpenGL refused to set up the device";
        return false;
    }
    // The renderer's workers exist once the context does.
    LowerRendererWorkers(kRendererWorkerSteps);
    return true;
}

// The body runs before the members are destroyed, so m_context still exists while the GL objects
// are deleted. That context has to be current on this thread, as the GL calls act on whichever one
// is.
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
    for (Storage& storage : m_storages) {
        if (storage.texture != 0) {
            glDeleteTextures(1, &storage.texture);
        }
    }
    if (m_copyTexture != 0) {
        glDeleteTextures(1, &m_copyTexture);
    }
    if (m_emptyTexture != 0) {
        glDeleteTextures(1, &m_emptyTexture);
    }
    for (auto& entry : m_decoded) {
        glDeleteBuffers(1, &entry.second.buffer);
    }
    for (auto& entry : m_keptIndices) {
        glDeleteBuffers(1, &entry.second.buffer);
    }
    glDeleteSamplers(kTextureStages, m_samplers);
    m_vertexStream.Release();
    m_indexStream.Release();
    glDeleteVertexArrays(1, &m_vertexArray);
    // Waits until GL has carried out everything it was given, before the context goes.
    glFinish();
}

void GlDevice::Present()
{
    ++m_presents;
    ++m_counters.writes;
    DropIdleDecoded();
    m_vertexStream.EndFrame();
    m_indexStream.EndFrame();
    // Only the storage numbers change places, no pixels are copied: {5, 6} becomes {6, 5}, so 5,
    // just drawn, is now the front buffer. The new back buffer still holds the older frame until
    // it is drawn over.
    std::swap(m_buffers[0], m_buffers[1]);
    if (m_context->IsWindow()) {
        const Storage& shown = m_storages[m_buffers[1]];
        m_context->ShowFrame(FramebufferOf(m_buffers[1], 0), shown.width, shown.height);
        // ShowFrame may leave another framebuffer bound, so the remembered binding is overwritten
        // with a marker value rather than trusted.
        m_boundFramebuffer = 0xFFFFFFFFu;
    } else {
        // Without a window nothing is shown, so the frame's commands are pushed on to GL here,
        // without waiting for them to finish.
        glFlush();
    }
    ClosePiece();
    ++m_counters.flushes;
    // Flips once for each present, so successive frames alternate between the two fields.
    m_evenField = !m_evenField;
}

} // namespace platform
