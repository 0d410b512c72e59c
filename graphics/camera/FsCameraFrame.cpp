/*
 * Builds perspective frames from an eye and a target, changes their angle, and culls spheres
 * against them. Both ways of setting the angle refuse 0 and then refresh the stored tangent and
 * cosine values. The sphere test reads only those stored values, so writing field_of_view directly
 * leaves it using the old angle.
 */
#include "graphics/camera/FsCameraFrame.h"

#include <cmath>

namespace {

void SetHalfAngleValues(FsCameraFrame& frame, float angle)
{
    const float half = angle * 0.5f;
    const float t = std::tan(half);
    frame.tan_half_fov = t;
    // Needs a nonzero tangent, hence the callers' check for 0.
    frame.inv_tan_half_fov = 1.0f / t;
    frame.inv_cos_half_fov = 1.0f / std::cos(half);
}

} // namespace

bool FsCameraFrame::LookAt(FsCameraFrame& out, const FcVector& up, const FcVector& eye, const FcVector& target,
                           float fieldOfView)
{
    const FcVector view = target - eye;
    const float viewLength = view.Length();
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(viewLength > 0.0f) || fieldOfView == 0.0f) {
        return false;
    }
    const FcVector forward{view.x / viewLength, view.y / viewLength, view.z / viewLength};
    // The order matters: +y cross +z gives +x, the default right axis.
    const FcVector side = up.Cross(forward);
    const float sideLength = side.Length();
    if (!(sideLength > 0.0f)) {
        return false;
    }
    out.forward = forward;
    out.right = {side.x / sideLength, side.y / sideLength, side.z / sideLength};
    // Already unit: the two are orthonormal.
    out.up = out.forward.Cross(out.right);
    out.position = eye;
    out.field_of_view = fieldOfView;
    out.orthographic = 0;
    SetHalfAngleValues(out, fieldOfView);
    return true;
}

bool FsCameraFrame::SetFieldOfView(FsCameraFrame& frame, float angle)
{
    if (angle == 0.0f) {
        return false;
    }
    frame.field_of_view = angle;
    SetHalfAngleValues(frame, angle);
    return true;
}

bool FsCameraFrame::IsSphereVisible(const FsCameraFrame& frame, const FcVector& centre, float radius)
{
    const float depth = frame.forward.Dot(centre) - frame.forward.Dot(frame.position);
    if (0.1f > depth + radius || depth - radius > 1000.0f) {
        return false;
    }
    const float bound = frame.tan_half_fov * depth;
    // On the default frame a sphere at (12, 0, 10) has a bound of 10. Radius 1 leaves 12 - 1.414,
    // outside; radius 2 leaves 12 - 2.828, visible.
    const float margin = frame.inv_cos_half_fov * radius;
    const float x = frame.right.Dot(centre) - frame.right.Dot(frame.position);
    if (x - margin > bound || -bound > x + margin) {
        return false;
    }
    const float y = frame.up.Dot(centre) - frame.up.Dot(frame.position);
    return !(y - margin > bound || -bound > y + margin);
}
