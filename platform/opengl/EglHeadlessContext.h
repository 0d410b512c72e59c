#pragma once

#include "platform/graphics/GlContext.h"

#include <epoxy/egl.h>

namespace platform {

// An OpenGL core context with no surface, on a display of Mesa's surfaceless
// platform (or, failing that, its device platform), so nothing needs a
// window system or a graphics processor.
class EglHeadlessContext final : public GlContext {
public:
    ~EglHeadlessContext() override;
    bool IsWindow() const override { return false; }
    void ShowFrame(std::uint32_t, std::uint32_t, std::uint32_t) override {}

    bool Init(std::string& error);

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
};

} // namespace platform
