#pragma once

#include "core/maths/FcVector.h"

// Where a camera stands and how wide it sees: an eye point, three unit axes
// and the full horizontal field of view in radians (for an orthographic
// frame, the width of the view in world units), with the three values a
// perspective projection and the visibility tests derive from the angle.
// A plain record, copied by value.
//
// A new frame is a defined view: at the origin, looking along +z with +y up
// and +x to the right, a field of view of a quarter turn (pi / 2).
struct FsCameraFrame {
    static constexpr float kDefaultFieldOfView = 1.5707964f;

    FcVector position;
    FcVector right{1.0f, 0.0f, 0.0f};
    FcVector up{0.0f, 1.0f, 0.0f};
    FcVector forward{0.0f, 0.0f, 1.0f};
    float field_of_view = kDefaultFieldOfView;
    u8 orthographic = 0;
    // tan, 1 / tan and 1 / cos of half the field of view.
    float tan_half_fov = 1.0f;
    float inv_tan_half_fov = 1.0f;
    float inv_cos_half_fov = 1.41421354f;

    // A perspective frame at eye looking at target, with up as the rough up
    // direction: forward = unit (target - eye), right = unit (up x forward),
    // up = forward x right. False, and out left as it was, when the frame
    // would have no direction (target at the eye), no side axis (up zero or
    // along the view) or a field of view of 0.
    static bool LookAt(FsCameraFrame& out, const FcVector& up, const FcVector& eye, const FcVector& target,
                       float fieldOfView);
    // Stores the angle (not halved) with its derived values; axes, position
    // and the orthographic flag stay. False, and the frame left as it was,
    // for an angle of 0, which has no projection.
    static bool SetFieldOfView(FsCameraFrame& frame, float angle);
    // Whether a sphere can be in sight, against the frame alone: fixed depth
    // limits 0.1 and 1000 and a square view (the same bound up and down as
    // left and right), whatever viewport the frame is used with.
    static bool IsSphereVisible(const FsCameraFrame& frame, const FcVector& centre, float radius);
};
