/*
 * Copies, clears and presets the smoothed motion of a generated camera. Resets and presets go
 * through ResetBase, so nothing of an earlier shot's channels or points survives them. LoadPreset
 * then lays its table row over those defaults.
 */
#include "cameras/motion/qsGeneratedCameraState.h"

#include <cfloat>
#include <initializer_list>

// The defaulted copy constructor takes block and phase too, while assignment leaves them. A new
// base member must be added both here and in ResetBase, or it keeps its old value.
qsGeneratedCameraState& qsGeneratedCameraState::operator=(const qsGeneratedCameraState& other)
{
    yaw = other.yaw;
    pitch = other.pitch;
    roll = other.roll;
    distance = other.distance;
    min_distance = other.min_distance;
    max_distance = other.max_distance;
    zoom = other.zoom;
    min_field_of_view = other.min_field_of_view;
    max_field_of_view = other.max_field_of_view;
    camera_position = other.camera_position;
    camera_point = other.camera_point;
    dolly_offset = other.dolly_offset;
    look_point = other.look_point;
    look_point_world = other.look_point_world;
    return *this;
}

void qsGeneratedCameraState::ResetBase()
{
    yaw = {};
    pitch = {};
    roll = {};
    distance = {};
    min_distance = 0.0f;
    max_distance = 0.0f;
    zoom = {};
    min_field_of_view = 1.5707964f;
    max_field_of_view = 1.5707964f;
    camera_position = {};
    camera_point = {};
    dolly_offset = {};
    look_point = {};
    look_point_world = {};
}

void qsGeneratedCameraState::Reset()
{
    ResetBase();
    block = qsGeneratedCameraBlock::Empty();
    phase = 0.0f;
}

namespace {

constexpr float kDegree = 0.017453292f;
// Stands for no limit. A snapping channel reads neither speed nor acceleration, and a constant one
// reads no acceleration.
constexpr float kMax = FLT_MAX;

struct Preset {
    u32 angle_mode;
    float angle_speed;
    float angle_acceleration;
    u32 zoom_mode;
    float zoom_speed;
    float zoom_acceleration;
    float zoom_delay;
    float min_fov_degrees;
};

// Presets 1 to 16.
const Preset kPresets[qsGeneratedCameraState::kPresetCount] = {
    {3, 5, 0.5f, 0, 0, 0, 0, 10},
    {3, 10, 3, 2, 0.6f, kMax, 0, 10},
    {3, 10, 3, 2, 0.6f, kMax, 1, 3},
    {3, 10, 3, 2, 0.6f, kMax, 1, 30},
    {3, 10, 3, 2, 0.6f, kMax, 1, 10},
    {3, 10, 3, 2, 0.6f, kMax, 0, 5},
    {3, 10, 3, 0, 0, 0, 0, 10},
    {3, 50, 10, 0, 0, 0, 0, 10},
    {3, 50, 10, 2, 1.0f, kMax, 0, 10},
    {3, 50, 10, 2, 0.6f, kMax, 1, 30},
    {1, kMax, kMax, 0, 0, 0, 0, 10},
    {1, kMax, kMax, 1, kMax, kMax, 0, 3},
    {1, kMax, kMax, 2, 0.6f, kMax, 1, 10},
    {1, kMax, kMax, 1, kMax, kMax, 0, 30},
    {1, kMax, kMax, 2, 0.6f, kMax, 1, 6},
    {1, kMax, kMax, 1, kMax, kMax, 0, 10},
};

} // namespace

void qsGeneratedCameraState::LoadPreset(u32 preset)
{
    ResetBase();
    min_distance = 0.0f;
    max_distance = 500.0f;
    min_field_of_view = 10.0f * kDegree;
    max_field_of_view = 90.0f * kDegree;
    // The range is tested after the defaults are set, so an unknown number still leaves usable
    // limits.
    if (preset < 1 || preset > kPresetCount) {
        return;
    }
    // Presets count from 1, so preset 16 reads row 15.
    const Preset& p = kPresets[preset - 1];
    // The distance channel is not in this list and stays off, as ResetBase left it.
    for (qsCameraChannel* channel : {&yaw, &pitch, &roll}) {
        channel->mode = p.angle_mode;
        channel->speed_limit = p.angle_speed;
        channel->acceleration = p.angle_acceleration;
    }
    zoom.mode = p.zoom_mode;
    zoom.speed_limit = p.zoom_speed;
    zoom.acceleration = p.zoom_acceleration;
    zoom.start_delay = p.zoom_delay;
    // Presets vary the lower limit alone: 3 degrees becomes about 0.052 radians, while the upper
    // limit stays at 90 degrees.
    min_field_of_view = p.min_fov_degrees * kDegree;
}
