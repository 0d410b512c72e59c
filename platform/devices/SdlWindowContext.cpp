#include "platform/devices/SdlWindowContext.h"
#include "platform/window/WindowEvents.h"

#include <epoxy/gl.h>

namespace platform {

std::unique_ptr<GlContext> SdlWindowContext::Create(std::uint32_t width, std::uint32_t height, std::string& error)
{
    auto context = std::make_unique<SdlWindowContext>();
    if (!context->Init(width, height, error)) {
        return nullptr;
    }
    return context;
}

std::vector<DisplayModeDesc> SdlWindowContext::DisplayModes()
{
    std::vector<DisplayModeDesc> modes;
    if (!GlContext::HasDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return modes;
    }
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) {
            continue;
        }
        DisplayModeDesc desc;
        desc.width = static_cast<std::uint32_t>(mode.w);
        desc.height = static_cast<std::uint32_t>(mode.h);
        desc.refresh_rate = static_cast<std::uint32_t>(mode.refresh_rate);
        desc.format = SDL_BITSPERPIXEL(mode.format) == 16 ? PixelFormat::R5G6B5 : PixelFormat::LinearA8R8G8B8;
        desc.progressive = true;
        desc.widescreen = mode.h > 0 && mode.w * 9 >= mode.h * 16;
        modes.push_back(desc);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return modes;
}

bool SdlWindowContext::Init(std::uint32_t width, std::uint32_t height, std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL could not start its video: ") + SDL_GetError();
        return false;
    }
    m_videoStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_window = SDL_CreateWindow("Quintavale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                                static_cast<int>(height),
                                SDL_WINDOW_OPENGL | (IsFullScreenRequested() ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (m_window == nullptr) {
        error = std::string("SDL could not make a window: ") + SDL_GetError();
        return false;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (m_context == nullptr) {
        error = std::string("SDL could not make an OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    SDL_GL_SetSwapInterval(1);
    return true;
}

void SdlWindowContext::ShowFrame(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height)
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    GLint drawn = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The device keeps rows from the top; the window's first row is its bottom.
    glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
    // Keep the window answering to its system.
    SDL_PumpEvents();
}

SdlWindowContext::~SdlWindowContext()
{
    if (m_context != nullptr) {
        SDL_GL_DeleteContext(m_context);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
    if (m_videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

} // namespace platform
