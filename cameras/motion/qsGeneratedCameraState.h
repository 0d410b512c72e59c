#pragma once

#include "cameras/motion/qsCameraChannel.h"
#include "cameras/motion/qsGeneratedCameraBlock.h"

// The motion of a generated camera for one shot state: five smoothed
// channels (yaw, pitch, roll, dolly distance, zoom) with their limits, the
// points placed at the last update, the shot's parameter block and how far
// the shot has progressed.
//
// The members from yaw to look_point_world are the base, which a preset
// sets and operator= copies; the block and the phase belong to the shot.
struct qsGeneratedCameraState {
    static constexpr u32 kPresetCount = 16;

    qsCameraChannel yaw;
    qsCameraChannel pitch;
    qsCameraChannel roll;
    qsCameraChannel distance;
    float min_distance = 0.0f;
    float max_distance = 0.0f;
    qsCameraChannel zoom;
    float min_field_of_view = 1.5707964f;
    float max_field_of_view = 1.5707964f;
    // In the camera node's axes, except camera_point and look_point_world.
    FcVector camera_position;
    FcVector camera_point;
    FcVector dolly_offset;
    FcVector look_point;
    FcVector look_point_world;

    qsGeneratedCameraBlock block = qsGeneratedCameraBlock::Empty();
    // Grows by dt / duration per update (by dt for a shot without a positive
    // duration).
    float phase = 0.0f;

    qsGeneratedCameraState() = default;
    qsGeneratedCameraState(const qsGeneratedCameraState& other) = default;
    // The base alone.
    qsGeneratedCameraState& operator=(const qsGeneratedCameraState& other);

    // Base zero (fields of view pi/2), the empty block and phase 0.
    void Reset();
    void ResetBase();
    // Sets the whole base from preset 1 to 16; any other number gives the
    // defaults alone (every channel off, distance 0 to 500, field of view 10
    // to 90 degrees). Block and phase stay.
    void LoadPreset(u32 preset);
};
