/*
 * Derives the view, projection, inverse and combined matrices from a camera frame, a viewport and
 * a world transform, and tests points and spheres against the view frustum. The setters build the
 * view and projection at once but only mark the other results in dirty, so the matching update
 * method must run before such a member is read directly. The frustum tests need just the view, the
 * frame and the viewport, and so never wait for an update.
 */
#include "graphics/camera/FcCameraState.h"

#include <cstring>

FcCameraState FcCameraState::Global;

namespace {

void SetIdentity(float m[16])
{
    // Elements 0, 5, 10 and 15 form the diagonal, and they are the multiples of 5.
    for (int i = 0; i < 16; ++i) {
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
}

} // namespace

FcCameraState::FcCameraState()
{
    // No stale bit covers the projection: it stays identity until BuildProjection runs.
    SetIdentity(projection);
    SetIdentity(world_view_projection);
    SetIdentity(view_projection);
}

bool FcCameraState::SetFrame(const FsCameraFrame& newFrame)
{
    if (newFrame.field_of_view == 0.0f) {
        return false;
    }
    frame = newFrame;
    BuildView();
    BuildProjection();
    return true;
}

bool FcCameraState::SetViewport(const FsViewport& newViewport)
{
    if (newViewport.far == newViewport.near) {
        return false;
    }
    viewport = newViewport;
    BuildProjection();
    return true;
}

bool FcCameraState::Set(const FsCameraFrame& newFrame, const FsViewport& newViewport)
{
    // Both inputs are checked before either is copied, so a bad viewport can't leave a new frame
    // behind.
    if (newFrame.field_of_view == 0.0f || newViewport.far == newViewport.near) {
        return false;
    }
    frame = newFrame;
    viewport = newViewport;
    BuildView();
    BuildProjection();
    return true;
}

void FcCameraState::SetWorldTransform(const FcTransform& transform)
{
    world_transform = transform;
    // The inverse view and the view-projection don't depend on the world transform, so their bits
    // are left alone.
    dirty |= kWorldViewStale | kInverseWorldStale | kInverseWorldViewStale | kWorldViewProjectionStale;
}

void FcCameraState::BuildView()
{
    const FcVector& r = frame.right;
    const FcVector& u = frame.up;
    const FcVector& f = frame.forward;
    view_transform.scaling = {1.0f, 1.0f, 1.0f};
    // The axes form the columns, which inverts the camera's rotation only while they are unit
    // length and perpendicular. With default axes and the eye at (0, 0, -5) the translation is (0,
    // 0, 5), putting the world origin at depth 5.
    view_transform.rotation = {r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z};
    view_transform.translation = {-r.Dot(frame.position), -u.Dot(frame.position), -f.Dot(frame.position)};
    // The world-view-projection bit is left to BuildProjection, which SetFrame and Set call next.
    dirty |= kWorldViewStale | kInverseViewStale | kInverseWorldViewStale | kViewProjectionStale;
}

void FcCameraState::BuildProjection()
{
    // With near 1 and far 5, q is 1.25: depth 1 gives (1.25 - 1.25) / 1 = 0 and depth 5 gives
    // (6.25 - 1.25) / 5 = 1. Equal depths would divide by zero, hence the setters' check.
    const float q = viewport.far / (viewport.far - viewport.near);
    std::memset(projection, 0, sizeof(projection));
    if (frame.orthographic == 0) {
        projection[0] = frame.inv_tan_half_fov;
        projection[5] = viewport.aspect * frame.inv_tan_half_fov;
        projection[10] = q;
        projection[11] = 1.0f;
        projection[14] = -q * viewport.near;
    } else {
        const float k = 2.0f / frame.field_of_view;
        projection[0] = k;
        projection[5] = static_cast<float>(viewport.width) / static_cast<float>(viewport.height) * k;
        projection[10] = q;
        // These offsets put the view's origin at the left end and the top of clip space; y then
        // runs negative towards the bottom.
        projection[12] = -1.0f;
        projection[13] = 1.0f;
        projection[15] = 1.0f;
    }
    dirty |= kWorldViewProjectionStale | kViewProjectionStale;
}

void FcCameraState::UpdateTransform(u32 index)
{
    if (index > 3 || (dirty & (1u << index)) == 0) {
        return;
    }
    switch (index) {
    case 0:
        ComposeTransforms(world_view, world_transform, view_transform);
        break;
    case 1:
        inverse_world = world_transform;
        inverse_world.Invert();
        break;
    case 2:
        inverse_view = view_transform;
        inverse_view.Invert();
        break;
    default:
        // The inverse is taken from world_view, which must be current first.
        UpdateTransform(0);
        inverse_world_view = world_view;
        inverse_world_view.Invert();
        break;
    }
    dirty &= ~(1u << index);
}

void FcCameraState::UpdateMatrix(u32 index)
{
    // An index other than 0 or 1 gets no bit and returns below.
    const u32 bit = index == 0 ? kWorldViewProjectionStale : index == 1 ? kViewProjectionStale : 0u;
    if ((dirty & bit) == 0) {
        return;
    }
    float source[16];
    if (index == 0) {
        GetWorldViewTransform().ToMatrix4x4(source);
        Matrix4x4Multiply(world_view_projection, source, projection);
    } else {
        // BuildView keeps this transform current, so it needs no refresh, unlike the world-view.
        view_transform.ToMatrix4x4(source);
        Matrix4x4Multiply(view_projection, source, projection);
    }
    dirty &= ~bit;
}

const FcTransform& FcCameraState::GetWorldViewTransform()
{
    UpdateTransform(0);
    return world_view;
}

bool FcCameraState::IsPointVisible(const FcVector& point) const
{
    const FcVector v = view_transform.TransformPoint(point);
    if (viewport.near > v.z || v.z > viewport.far) {
        return false;
    }
    // Half the view's width at this depth: with a tangent of 1 and depth 10 it is 10, and at 4:3
    // the vertical bound is 7.5.
    const float bound = frame.tan_half_fov * v.z;
    if (v.x > bound || -bound > v.x) {
        return false;
    }
    const float vertical = bound / viewport.aspect;
    return !(v.y > vertical || -vertical > v.y);
}

bool FcCameraState::IsSphereVisible(const FcVector& centre, float radius) const
{
    if (radius < 0.000001f) {
        return IsPointVisible(centre);
    }
    const FcVector v = view_transform.TransformPoint(centre);
    if (viewport.near > v.z + radius || v.z - radius > viewport.far) {
        return false;
    }
    const float bound = frame.tan_half_fov * v.z;
    // The side planes are slanted, so the radius grows by 1 / cos when measured along x: 1 becomes
    // about 1.414 at a quarter turn. The vertical test reuses this margin, which is generous for
    // an aspect above 1.
    const float margin = frame.inv_cos_half_fov * radius;
    if (v.x - margin > bound || -bound > v.x + margin) {
        return false;
    }
    const float vertical = bound / viewport.aspect;
    return !(v.y - margin > vertical || -vertical > v.y + margin);
}

void Matrix4x4Multiply(float out[16], const float a[16], const float b[16])
{
    // Writing straight into out would overwrite terms still to be read when it is also an input.
    float result[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[i * 4 + k] * b[k * 4 + j];
            }
            result[i * 4 + j] = sum;
        }
    }
    std::memcpy(out, result, sizeof(result));
}
