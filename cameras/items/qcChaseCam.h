#pragma once

#include "cameras/items/qiCameraItem.h"

// The third-person camera behind a blade: it lags behind as the blade speeds
// up, rises a little with speed, looks far ahead along the blade's forward
// axis, shakes with speed, engine rpm and damage when camera shake is on,
// turns with the player's glance and widens its view with speed.
//
// Its tuning is fixed: PostLoad writes the tuned values over whatever a file
// held. The camera is a live tunable object while it exists (copies are not).
class qcChaseCam : public qiCameraItem {
    FC_DECLARE_CLASS(qcChaseCam);

public:
    static constexpr const char* kType = "CAM_Chase";

    qcChaseCam();
    qcChaseCam(const qcChaseCam& other);
    ~qcChaseCam() override;

    void PostLoad() override;
    // Moves the smoothed offset toward its goal behind the node, at most
    // max_speed per second.
    void Update(FsSceneUpdateContext* context, float dt) override;
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;

    // The field of view at a speed value (2.25 x |v|) in a view of that shape.
    static float FieldOfViewAt(float speed_value, bool half_screen);

    float chase_delay = 0.018f;
    float max_speed = 5.0f;
    float from_point_y_offset = 1.1f;
    float to_point_z_offset = 50.0f;
    float up_bias = 0.5f;
    float max_braking_pitch = 5.0f;
    float max_shake_speed_kmh = 1800.0f;
    float max_shake_yaw = 0.2f;
    float max_shake_pitch = 0.3f;
    float max_shake_roll = 0.4f;

    // Not reflected: the smoothed eye position relative to the node, in the
    // node's axes.
    FcVector offset{0.0f, 0.0f, -1.0f};
};
