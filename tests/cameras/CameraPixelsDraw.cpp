/*
 * Draws copies of one model through the renderer and returns the picture that results, for tests
 * that look at pixels. The clear, the depth states and the camera frame are set once; then, for
 * each placement, the world transform goes through the global camera state into the shader
 * constants before the surfaces are rendered. Problems are reported as gtest failures.
 */
#include "tests/cameras/CameraPixelsDraw.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiRenderContext.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/LightConstants.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Gives the surfaces the placement of the copy being drawn. It holds the transform by value.
class Placed : public FiRenderContext {
public:
    const FcTransform* GetTransform() const override { return &world; }
    FcTransform world;
};

} // namespace

platform::PngImage DrawModelCopies(fcGraphicsDeviceXbox& device, FiObject& object, const FsCameraFrame& frame,
                                   const FcTransform* placements, u32 count, u32 colour)
{
    platform::PngImage image;
    fiModelXbox* model = CastObject<fiModelXbox>(&object);
    platform::GraphicsDevice* gl = device.GetPlatformDevice();
    // ADD_FAILURE records the failure without leaving the function, so the caller still gets a
    // default-constructed image.
    if (model == nullptr || gl == nullptr) {
        ADD_FAILURE() << "no model or no device";
        return image;
    }
    RenderStateCache& cache = RenderStateCache::Instance();
    gl->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil, colour, 1.0f, 0);
    // With depth tested and written, nearer copies can hide farther ones whatever their order in
    // placements.
    cache.SetRenderState(platform::RenderState::DepthEnable, 1);
    cache.SetRenderState(platform::RenderState::DepthWriteEnable, 1);
    cache.SetRenderState(platform::RenderState::DepthFunction, platform::CompareLessEqual);
    // The depth range is changed in a local copy of the device's viewport.
    FsViewport viewport = device.GetViewport();
    viewport.near = 0.05f;
    viewport.far = 500.0f;
    FcCameraState& camera = FcCameraState::Global;
    EXPECT_TRUE(camera.Set(frame, viewport));
    LightConstants::Get().SetDefaultLightConstants();
    for (u32 i = 0; i < count; ++i) {
        Placed placed;
        placed.world = placements[i];
        // The world transform must be set before UpdateMatrix, so that the combined matrix loaded
        // next belongs to this copy and not the previous one.
        camera.SetWorldTransform(placed.world);
        camera.UpdateMatrix(0);
        LoadMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
        SetVertexTransforms(kWorldRowsSlot, &placed.world, 1);
        for (fcSurfaceXbox* surface : model->surfaces) {
            if (surface != nullptr) {
                surface->Render(&placed);
            }
        }
    }
    EXPECT_TRUE(ReadShownPicture(device, image));
    return image;
}
