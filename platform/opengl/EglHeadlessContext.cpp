/*
 * Makes an OpenGL 3.3 core context that needs no window system. CreateHeadless builds the object
 * and calls Init, which takes the process-wide display from SharedDisplay, then creates a context
 * on it and makes it current on the calling thread. A step that fails leaves its reason in error,
 * and CreateHeadless returns null. The destructor gives up the context but not the display.
 */
#include "platform/opengl/EglHeadlessContext.h"

#include <cstdio>

namespace platform {

namespace {

std::string EglErrorText(const char* what)
{
    // eglGetError reports the last EGL call of this thread and resets the error, so this must run
    // straight after the call that failed.
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

bool HasClientExtension(const char* name)
{
    // Without a display EGL lists its client extensions, which can be asked for before any display
    // is open.
    return epoxy_has_egl_extension(EGL_NO_DISPLAY, name);
}

// The display is opened once and kept for the rest of the run, as the
// console's graphics library is: closing it would unload the driver under
// whatever it still holds.
EGLDisplay SharedDisplay(std::string& error)
{
    static EGLDisplay s_display = EGL_NO_DISPLAY;
    static bool s_tried = false;
    static std::string s_error;
    // A failure is remembered too: later calls get the same text and no second try.
    if (s_tried) {
        error = s_error;
        return s_display;
    }
    s_tried = true;
    EGLDisplay display = EGL_NO_DISPLAY;
    if (HasClientExtension("EGL_MESA_platform_surfaceless")) {
        display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY && HasClientExtension("EGL_EXT_platform_device")) {
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (eglQueryDevicesEXT(8, devices, &count) && count > 0) {
            display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
        }
    }
    if (display == EGL_NO_DISPLAY) {
        s_error = "no EGL display without a window system (neither the surfaceless nor the device platform)";
    } else {
        EGLint major = 0;
        EGLint minor = 0;
        if (eglInitialize(display, &major, &minor)) {
            s_display = display;
        } else {
            s_error = EglErrorText("eglInitialize");
        }
    }
    // On success this empties the caller's error text.
    error = s_error;
    return s_display;
}

} // namespace

std::unique_ptr<GlContext> GlContext::CreateHeadless(std::string& error)
{
    auto context = std::make_unique<EglHeadlessContext>();
    if (!context->Init(error)) {
        return nullptr;
    }
    return context;
}

bool EglHeadlessContext::Init(std::string& error)
{
    m_display = SharedDisplay(error);
    if (m_display == EGL_NO_DISPLAY) {
        return false;
    }
    // Must come before the context is created: EGL starts each thread on OpenGL ES, and
    // eglCreateContext makes a context of the bound API.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglErrorText("eglBindAPI(OpenGL)");
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // No config is needed, as there is no surface for the context to match.
    m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (m_context == EGL_NO_CONTEXT) {
        error = EglErrorText("eglCreateContext(OpenGL 3.3 core)");
        return false;
    }
    if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
        error = EglErrorText("eglMakeCurrent");
        return false;
    }
    return true;
}

EglHeadlessContext::~EglHeadlessContext()
{
    if (m_display != EGL_NO_DISPLAY) {
        // Released first, because EGL puts off destroying a context while it is still current.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT) {
            eglDestroyContext(m_display, m_context);
        }
    }
}

} // namespace platform
