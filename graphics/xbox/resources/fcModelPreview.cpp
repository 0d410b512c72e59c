/*
 * Renders a single model without a render list. SetCamera frames the bounding box, stores the
 * camera in the global camera state and uploads matrices and default lights. Draw clears the
 * target, sets the depth states and renders the surfaces in turn, passing itself as their render
 * context. SetCamera has to succeed first, since Draw uploads no camera constants of its own.
 */
#include "graphics/xbox/resources/fcModelPreview.h"

#include "graphics/camera/FcCameraState.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/renderer/LightConstants.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcStreamCache.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcWaterPixelShader.h"

#include <cmath>

bool fcModelPreview::SetCamera(fcGraphicsDeviceXbox& device, const fiModelXbox& model, float yaw, float distanceScale)
{
    const FcBoundingBox& box = model.bounding_box;
    if (!box.valid) {
        return false;
    }
    const FcVector centre{(box.xmin + box.xmax) * 0.5f, (box.ymin + box.ymax) * 0.5f, (box.zmin + box.zmax) * 0.5f};
    const float dx = box.xmax - box.xmin, dy = box.ymax - box.ymin, dz = box.zmax - box.zmin;
    // Half the box diagonal, so a sphere of this radius around the centre holds the whole box: a 2
    // x 2 x 2 box gives about 1.73. The lower limit keeps a box of no size from putting the eye on
    // the centre.
    const float radius = std::max(0.01f, 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz));
    const float distance = radius * distanceScale;
    // Yaw 0 puts the eye on the negative z side, and a small positive yaw swings it towards
    // positive x. The factors 0.9 and 0.45 together have a length of about 1.006, so the eye stays
    // close to the wanted distance.
    const FcVector eye{centre.x + distance * std::sin(yaw) * 0.9f, centre.y + distance * 0.45f,
                       centre.z - distance * std::cos(yaw) * 0.9f};
    FsCameraFrame frame;
    if (!FsCameraFrame::LookAt(frame, FcVector{0.0f, 1.0f, 0.0f}, eye, centre, 1.0f)) {
        return false;
    }
    FsViewport viewport = device.GetViewport();
    // The depth range encloses the sphere with half a radius to spare at either end: at a scale of
    // 1.7 it runs from 0.2 to 3.2 radii. A scale of 1.5 or less falls to the 0.01 limit, which
    // keeps near positive.
    viewport.near = std::max(0.01f, distance - radius * 1.5f);
    viewport.far = distance + radius * 1.5f;
    FcCameraState& camera = FcCameraState::Global;
    if (!camera.Set(frame, viewport)) {
        return false;
    }
    m_world = FcTransform{};
    camera.SetWorldTransform(m_world);
    camera.UpdateMatrix(0);
    SetVertexMatrices(kPositionMatrixSlot, camera.world_view_projection, 1);
    SetVertexTransforms(kWorldRowsSlot, &m_world, 1);
    LightConstants::Get().SetDefaultLightConstants();
    return true;
}

void fcModelPreview::Draw(fcGraphicsDeviceXbox& device, fiModelXbox& model, u32 clearColour)
{
    platform::GraphicsDevice* gl = device.GetPlatformDevice();
    if (gl == nullptr) {
        return;
    }
    RenderStateCache& cache = RenderStateCache::Instance();
    gl->Clear(platform::kClearColour | platform::kClearDepth | platform::kClearStencil, clearColour, 1.0f, 0);
    cache.SetRenderState(platform::RenderState::DepthEnable, 1);
    cache.SetRenderState(platform::RenderState::DepthWriteEnable, 1);
    cache.SetRenderState(platform::RenderState::DepthFunction, platform::CompareLessEqual);
    // As the opaque pass draws: an opaque surface's alpha is its glow mask,
    // zero where it does not glow, and must not be tested away.
    cache.SetRenderState(platform::RenderState::AlphaTestEnable, 0);
    fcSoftModelXbox* soft = CastObject<fcSoftModelXbox>(&model);
    if (soft != nullptr && soft->bone_transforms.count < soft->bone_count) {
        // No skeleton has posed it: every bone at rest.
        const FcTransform rest[fcSoftModelXbox::kMaxBones];
        // The full array suits a model of any size, because SetBoneTransforms copies no more than
        // bone_count entries.
        soft->SetBoneTransforms(rest, fcSoftModelXbox::kMaxBones);
    }
    for (fcSurfaceXbox* surface : model.surfaces) {
        // Water surfaces are the water pass's to draw.
        if (surface == nullptr || fcWaterPixelShader::MarksWater(surface->p_shader)) {
            continue;
        }
        if (soft != nullptr) {
            soft->BindMorphTargets(surface);
        }
        surface->Render(this);
        if (soft != nullptr) {
            // BindMorphTargets may fill only some of streams 1 to 3 and leave the others alone, so
            // all three are released before the next surface.
            for (u32 s = 1; s <= 3; ++s) {
                fcStreamCache::Get().Unbind(s);
            }
        }
    }
}
