#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"

// The air streaks of one local view: 25 points around a first-person camera
// with their alphas, and the camera's pose and speed they are drawn with.
struct qsAirStreakSet {
    static constexpr u32 kPointCount = 25;
    struct sPoint {
        FcVector position;
        float alpha = 0.0f;
    };
    sPoint points[kPointCount];
    FcVector camera_position;
    FcVector camera_velocity;
    FcMatrix3x3 camera_rotation;
    float streak_length = 0.0f;

    void ClearPoints();
};
