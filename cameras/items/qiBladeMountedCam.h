#pragma once

#include "cameras/items/qiCameraItem.h"

class qcBladeProxy;

// What the bumper, cockpit and head cameras share: they ride a node of the
// blade's scene, look along it, sway against the blade's filtered
// acceleration, pitch down under braking, shake with speed and rpm, turn
// with the glance and widen their view with speed. The three differ only in
// the few values of their Family.
//
// The tuning is fixed: PostLoad writes the defaults over what a file held.
// Each camera is a live tunable object while it exists (copies are not).
class qiBladeMountedCam : public qiCameraItem {
public:
    struct Family {
        // The shake grows with damage (cockpit, head).
        bool damage_shake = false;
        // The glance is held to -0.5..0.5 (cockpit).
        bool limit_glance = false;
        // The point, in the node's axes, about which the glance turns.
        FcVector glance_pivot;
        // The speed part's limit of the field of view on a half screen.
        float half_screen_limit = 0.2f;
    };

    void PostLoad() override;
    void Update(FsSceneUpdateContext* context, float dt) override;
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
    void AttachTarget(qsGeneratedCameraState* state, qiProxy* target) override;

    // The field of view at the node's world velocity v and the stored
    // acceleration, on a half screen or not.
    float FieldOfView(const FcVector& v, bool half_screen) const;

    float up_bias = 0.7f;
    float min_acceleration_x = 1.0f;
    float min_acceleration_y = 1.0f;
    float min_acceleration_z = 1.0f;
    float max_acceleration_x = 10.0f;
    float max_acceleration_y = 5.0f;
    float max_acceleration_z = 15.0f;
    float max_braking_pitch = 7.0f;
    float max_shake_speed_kmh = 1800.0f;
    float max_shake_yaw = 0.2f;
    float max_shake_pitch = 0.3f;
    float max_shake_roll = 0.4f;

    // Not reflected; all in the blade's axes.
    FcVector previous_velocity;
    FcVector acceleration;
    FcVector eye_offset;
    FcMatrix3x3 sway_rotation;
    qcBladeProxy* target = nullptr;

protected:
    qiBladeMountedCam(const char* type_name, const Family& family);
    qiBladeMountedCam(const qiBladeMountedCam& other) = default;
    ~qiBladeMountedCam() override;

private:
    Family m_family;
};

// The field-by-field registration the three classes share.
#define QV_BLADE_MOUNTED_CAM_FIELDS   \
    FC_FIELD(up_bias);                \
    FC_FIELD(min_acceleration_x);     \
    FC_FIELD(min_acceleration_y);     \
    FC_FIELD(min_acceleration_z);     \
    FC_FIELD(max_acceleration_x);     \
    FC_FIELD(max_acceleration_y);     \
    FC_FIELD(max_acceleration_z);     \
    FC_FIELD(max_braking_pitch);      \
    FC_FIELD(max_shake_speed_kmh);    \
    FC_FIELD(max_shake_yaw);          \
    FC_FIELD(max_shake_pitch);        \
    FC_FIELD(max_shake_roll)
