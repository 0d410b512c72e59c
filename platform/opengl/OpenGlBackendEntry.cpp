// Enters the OpenGL graphics backend in the platform's table when this
// library is part of the program (its objects are linked whole, so this
// initialiser runs).

#include "platform/opengl/GlGraphicsSystem.h"
#include "platform/settings/DeviceBackends.h"

namespace platform {

namespace {

const bool g_entered = [] {
    DeviceBackends::Instance().createGlGraphics = [](bool window,
                                                      bool fallback) -> std::unique_ptr<GraphicsSystem> {
        return std::make_unique<GlGraphicsSystem>(window, fallback);
    };
    return true;
}();

} // namespace

} // namespace platform
