/*
 * Derives the culling constants from the shared camera, which must be current before the call.
 */
#include "graphics/xbox/renderer/FsViewCullConstants.h"

#include "graphics/camera/FcCameraState.h"

namespace {

void Splat(float out[4], float value)
{
    for (u32 k = 0; k < 4; ++k) {
        out[k] = value;
    }
}

} // namespace

void BuildViewCullConstants(FsViewCullConstants& out)
{
    const FcCameraState& camera = FcCameraState::Global;
    camera.view_transform.ToMatrix4x4(out.view);
    const float aspect = camera.viewport.aspect;
    const float range = camera.viewport.far - camera.viewport.near;
    Splat(out.slope_x, camera.frame.tan_half_fov);
    Splat(out.inverse_aspect, aspect != 0.0f ? 1.0f / aspect : 0.0f);
    Splat(out.near_plane, camera.viewport.near);
    Splat(out.far_plane, camera.viewport.far);
    // With near 1 and far 1025 the range is 1024 and the scale 2097152; an empty range gives 0
    // rather than a division by zero.
    Splat(out.depth_scale, range != 0.0f ? 2147483648.0f / range : 0.0f);
    Splat(out.eight, 8.0f);
}
