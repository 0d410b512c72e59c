#pragma once

#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcTransform.h"
#include "services/resource/FcResourcePtr.h"

// A texture projected onto the scene along a direction, like a camera with
// an orthographic lens. Set builds the placement and the lens; the user
// fills the texture, tint and strength for the projection pass.
struct FsProjector {
    FcTransform transform;     // world space to projector space
    float projection[16] = {}; // orthographic, row vectors
    float near = 0.0f;
    float far = 0.0f;
    float width = 0.0f;        // of the projected area
    float aspect = 0.0f;       // width / height of the projected area
    FcVector position;
    float radius = 0.0f;       // bounding radius for culling
    FcResourcePtr texture;     // the projected texture (a reference held)
    FcColour colour;
    float intensity = 0.0f;
    u8 additive = 0;

    // Looks along direction (a unit vector) from position with up giving the
    // roll; the width × height area centred on the axis maps onto -1..1 (y
    // turned over) and depth runs from near to far. An up along the
    // direction, or an area or depth range that is empty, leaves an empty
    // projector (width 0) that casts nothing.
    static void Set(FsProjector& out, const FcVector& up, const FcVector& direction, const FcVector& position,
                    float width, float height, float near, float far);
    // True when the box, placed by its transform, certainly receives nothing
    // (wholly before near, beyond far or beside the projected area, or the
    // projector is empty); false for an invalid box.
    static bool IsBoxOutside(const FsProjector& projector, const FcBoundingBox& box,
                             const FcTransform& boxTransform);
};
