/*
 * Draws models by setting camera and shader constants itself and rendering each surface directly,
 * then reads the back buffer into a picture. It works on shared state: the render state cache, the
 * global camera and the light constants keep what was set here after the call. Without a device it
 * ends at once; a later failure is added to the error text and the drawing goes on.
 */
#include "tests/support/PlacedModelsPicture.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiRenderContext.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/LightConstants.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"

namespace {

// Gives a surface the transform of the model being drawn, in place of a scene object.
class Placed : public FiRenderContext {
public:
    const FcTransform* GetTransform() const override { return &world; }
    FcTransform world;
};

} // namespace

bool ReadShownPicture(fcGraphicsDeviceXbox& device, platform::PngImage& image)
{
    image.width = device.GetWidth();
    image.height = device.GetHeight();
    platform::GraphicsDevice* gl = device.GetPlatformDevice();
    if (gl == nullptr || !gl->ReadColour(device.back_buffer, image.argb)) {
        return false;
    }
    for (u32& pixel : image.argb) {
        // Only the top byte changes: 0x00336699 becomes 0xFF336699.
        pixel |= 0xFF000000u;
    }
    return true;
}

bool DrawPlacedModels(fcGraphicsDeviceXbox& device, const std::vector<sPlacedModel>& models,
                      const FsCameraFrame& frame, u32 colour, platform::PngImage& image, std::string& error)
{
    // Cleared first because the result is whether any text was added.
    error.clear();
    platform::GraphicsDevice* gl = device.GetPlatformDevice();
    if (gl == nullptr) {
        error = "no device";
        return false;
    }
    RenderStateCache& cache = RenderStateCache::Instance();
    gl->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil, colour, 1.0f, 0);
    cache.SetRenderState(platform::RenderState::DepthEnable, 1);
    cache.SetRenderState(platform::RenderState::DepthWriteEnable, 1);
    cache.SetRenderState(platform::RenderState::DepthFunction, platform::CompareLessEqual);
    // As the opaque pass draws: alpha is the glow mask, not tested.
    cache.SetRenderState(platform::RenderState::AlphaTestEnable, 0);
    // A copy, so the new depth range reaches the camera but not the device's own viewport.
    FsViewport viewport = device.GetViewport();
    viewport.near = 0.05f;
    viewport.far = 500.0f;
    FcCameraState& camera = FcCameraState::Global;
    if (!camera.Set(frame, viewport)) {
        error += "the camera frame was refused; ";
    }
    LightConstants::Get().SetDefaultLightConstants();
    for (const sPlacedModel& m : models) {
        fiModelXbox* model = CastObject<fiModelXbox>(m.model);
        if (model == nullptr) {
            error += "not a console model; ";
            continue;
        }
        Placed placed;
        placed.world = m.world;
        camera.SetWorldTransform(placed.world);
        // The matrix has to be updated after the world transform is set and before it is uploaded,
        // or the surfaces would be drawn with an earlier placement.
        camera.UpdateMatrix(0);
        SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        SetVertexTransforms(kWorldRowsSlot, &placed.world, 1);
        for (fcSurfaceXbox* surface : model->surfaces) {
            if (surface != nullptr) {
                surface->Render(&placed);
            }
        }
    }
    if (!ReadShownPicture(device, image)) {
        error += "the picture could not be read back; ";
    }
    return error.empty();
}
