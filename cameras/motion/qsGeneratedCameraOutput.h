#pragma once

#include "core/maths/FcMatrix3x3.h"

// What a generated camera's update gives beside the motion: the first
// target's velocity (world and own axes), its acceleration in its own axes
// (now and at the update before), and the shake. Kept by the shot state.
struct qsGeneratedCameraOutput {
    FcVector velocity;
    FcVector local_velocity;
    FcVector local_acceleration;
    FcVector previous_local_acceleration;
    FcMatrix3x3 shake_rotation;
    FcVector shake_offset;
};
