/*
 * Creates a headless graphics system, then its device, and sets that device up for drawing in
 * pixel positions.
 */
#include "tests/support/HeadlessPixelDevice.h"

bool OpenHeadlessPixelDevice(std::uint32_t side, std::unique_ptr<platform::GraphicsSystem>& system,
                             std::unique_ptr<platform::GraphicsDevice>& device, std::string& error)
{
    using namespace platform;
    system = GraphicsSystem::Create("headless", error);
    if (system == nullptr) {
        return false;
    }
    PresentParameters p;
    p.width = side;
    p.height = side;
    p.auto_depth_stencil = true;
    device = system->CreateDevice(p, error);
    if (device == nullptr) {
        // The system was already made, so it is dropped here to leave both pointers empty on
        // failure.
        system.reset();
        return false;
    }
    device->SetRenderTarget(device->GetBackBuffer(), device->GetDepthBuffer());
    device->SetViewport(0, 0, side, side, 0.0f, 1.0f);
    device->SetScreenSpaceOffset(-0.5f, -0.5f);
    device->SetRenderState(RenderState::DepthEnable, 0);
    return true;
}
