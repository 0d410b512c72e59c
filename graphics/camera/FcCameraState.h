#pragma once

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"

// A camera frame and a viewport, with everything the renderer derives from
// them kept lazily: the view transform, the projection, the world-view
// composite of the object being drawn, their inverses and the two 4 x 4
// matrices that vertex programs take. A derived item is rebuilt only when its
// stale bit says so, and a rebuild clears only its own bit.
//
// Matrices are 4 x 4 floats stored row by row and applied to row vectors
// (p x M); the translation sits in the fourth row. Perspective depth runs
// from 0 at the near plane to 1 at the far plane.
class FcCameraState {
public:
    // Stale bits of dirty.
    enum : u32 {
        kWorldViewStale = 1u << 0,
        kInverseWorldStale = 1u << 1,
        kInverseViewStale = 1u << 2,
        kInverseWorldViewStale = 1u << 3,
        kWorldViewProjectionStale = 1u << 4,
        kViewProjectionStale = 1u << 5,
        kAllStale = 63u,
    };

    // The state shared by the graphics device, the render lists and
    // primitive drawing; it exists before the program's main function runs.
    static FcCameraState Global;

    // The default frame and viewport, everything stale, identity world and
    // view transforms and an identity projection.
    FcCameraState();

    // Copies the frame, then builds the view and the projection. False, with
    // the state unchanged, for a frame whose field of view is 0.
    bool SetFrame(const FsCameraFrame& newFrame);
    // Copies the viewport, then builds the projection. False, with the state
    // unchanged, for a viewport whose far depth equals its near depth.
    bool SetViewport(const FsViewport& newViewport);
    // Both of the above, or neither.
    bool Set(const FsCameraFrame& newFrame, const FsViewport& newViewport);
    // The placement of the object now being drawn.
    void SetWorldTransform(const FcTransform& transform);

    void BuildView();
    void BuildProjection();
    // Rebuilds derived transform 0 to 3 (world_view, inverse_world,
    // inverse_view, inverse_world_view) when it is stale.
    void UpdateTransform(u32 index);
    // Rebuilds matrix 0 or 1 (world_view_projection, view_projection) when
    // it is stale.
    void UpdateMatrix(u32 index);
    const FcTransform& GetWorldViewTransform();

    // Frustum tests against the frame and the viewport; a point or sphere
    // exactly on a plane is visible. They assume a perspective frame.
    bool IsPointVisible(const FcVector& point) const;
    bool IsSphereVisible(const FcVector& centre, float radius) const;

    FsCameraFrame frame;
    FsViewport viewport;
    u32 dirty = kAllStale;
    FcTransform world_transform;
    FcTransform view_transform;
    float projection[16];
    FcTransform world_view;
    FcTransform inverse_world;
    FcTransform inverse_view;
    FcTransform inverse_world_view;
    float world_view_projection[16];
    float view_projection[16];
};

// out = a x b for row-major 4 x 4 matrices; out may be a or b.
void Matrix4x4Multiply(float out[16], const float a[16], const float b[16]);
