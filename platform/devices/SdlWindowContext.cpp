#include "platform/devices/SdlWindowContext.h"
#include "platform/window/WindowEvents.h"

#include <epoxy/gl.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// SDL's video, started on the display the environment names: an X display
// alone is not sought on other systems first (which would only print their
// own complaints).
int StartVideo()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((wayland == nullptr || *wayland == '\0') && x11 != nullptr && *x11 != '\0') {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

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
    if (!GlContext::HasDisplay() || StartVideo() != 0) {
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

bool SdlWindowContext::DesktopSize(std::uint32_t& width, std::uint32_t& height)
{
    if (!GlContext::HasDisplay() || StartVideo() != 0) {
        return false;
    }
    SDL_DisplayMode mode;
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    if (known) {
        width = static_cast<std::uint32_t>(mode.w);
        height = static_cast<std::uint32_t>(mode.h);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return known;
}

bool SdlWindowContext::Init(std::uint32_t width, std::uint32_t height, std::string& error)
{
    if (StartVideo() != 0) {
        error = std::string("SDL could not start its video: ") + SDL_GetError();
        return false;
    }
    m_videoStarted = true;
    // When no display answers, SDL may fall back to a driver that shows
    // nothing; unless one was asked for (SDL_VIDEODRIVER), only a real
    // display's driver makes a window.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((asked == nullptr || *asked == '\0') &&
        (driver == nullptr || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))) {
        error = std::string("no display could be opened (SDL's video driver is \"") +
                (driver != nullptr ? driver : "none") + "\")";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_window = SDL_CreateWindow("Quintavale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                                static_cast<int>(height),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                                    (IsFullScreenRequested() ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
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
    // Vertical sync where the driver offers it; its display's refresh rate
    // then paces the frames (a display that tells none is taken as 60 Hz).
    if (SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1) {
        SDL_DisplayMode mode;
        const bool known = SDL_GetWindowDisplayMode(m_window, &mode) == 0 && mode.refresh_rate > 0;
        m_syncedRefresh = known ? static_cast<std::uint32_t>(mode.refresh_rate) : 60u;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        m_x11Display = info.info.x11.display;
    }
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
    // The device's scissor box and write masks are sized for its own
    // frame; the window's copy and its bars answer to neither (a blit and a
    // clear obey the scissor box: a window grown past the frame would show
    // only the frame's old corner).
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A window resized to another shape shows the whole frame at its own
    // shape, as large as fits, with black bars beside it: never squeezed.
    GLint x0 = 0;
    GLint y0 = 0;
    GLint x1 = w;
    GLint y1 = h;
    if (width != 0 && height != 0 && w > 0 && h > 0) {
        const long long wide = static_cast<long long>(w) * height;
        const long long tall = static_cast<long long>(h) * width;
        if (wide > tall) {
            const GLint shown = static_cast<GLint>(tall / height);
            x0 = (w - shown) / 2;
            x1 = x0 + shown;
        } else if (tall > wide) {
            const GLint shown = static_cast<GLint>(wide / width);
            y0 = (h - shown) / 2;
            y1 = y0 + shown;
        }
        if (x0 != 0 || y0 != 0) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    // The device keeps rows from the top; the window's first row is its bottom.
    glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), x0, y1, x1, y0,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(m_window);
    // The software renderer hands the picture to the X server as requests a
    // loaded server takes in late: a frame counts as shown once the server
    // has it, so that a copy of the screen taken after the frame was
    // reported holds that frame, not one from before it.
    if (m_x11Display != nullptr) {
        XSync(static_cast<Display*>(m_x11Display), False);
    }
    if (scissor == GL_TRUE) {
        glEnable(GL_SCISSOR_TEST);
    }
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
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
