#include "cameras/items/qcFlyCam.h"

#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "sim/controls/qcYoke.h"

#include <numbers>

FC_DEFINE_CLASS(qcFlyCam, qiCameraItem, GetGameModule) {}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// A rate with no input settles toward 0 and stops there.
float Settle(float value, float step)
{
    if (value > 0.0f) {
        return value - step > 0.0f ? value - step : 0.0f;
    }
    return value + step < 0.0f ? value + step : 0.0f;
}

float WrapTurn(float angle)
{
    if (angle > 2.0f * kPi) {
        return angle - 2.0f * kPi;
    }
    return angle < -2.0f * kPi ? angle + 2.0f * kPi : angle;
}

// One axis: accelerate by input, hold to limit, settle when the input is 0.
float Drive(float value, float input, float acceleration, float dt, float limit)
{
    value = Clamp(value + input * acceleration * dt, -limit, limit);
    return input == 0.0f ? Settle(value, 7.5f * acceleration * dt) : value;
}

} // namespace

qcFlyCam::qcFlyCam()
{
    type = FcString(kType);
    if (field_of_view.keyframes.count != 0) {
        field_of_view.keyframes[0].value = 1.2f;
    }
}

void qcFlyCam::Reset()
{
    if (p_node == nullptr) {
        return;
    }
    const FcTransform& world = *GetTransform();
    position = world.translation;
    float roll = 0.0f;
    GetEulerAngles(world.rotation, yaw, pitch, roll);
    orientation.SetFromEuler(yaw, pitch, 0.0f);
}

void qcFlyCam::HandleInput(const qcYoke* controls)
{
    if (controls == nullptr) {
        return;
    }
    const float dt = FcFrameClock::Global().application_frame_seconds;
    Steer(dt, controls->menu_right_stick_x.value, controls->menu_right_stick_y.value, controls->steer.value,
          controls->pitch.value, controls->menu_left_trigger.value - controls->menu_right_trigger.value);
}

void qcFlyCam::Steer(float dt, float turn_x, float turn_y, float move_x, float move_z, float lift)
{
    yaw_rate = Drive(yaw_rate, turn_x, kTurnAcceleration, dt, kPi * 0.5f);
    pitch_rate = Drive(pitch_rate, turn_y, kTurnAcceleration, dt, kPi * 0.5f);
    yaw = WrapTurn(yaw + yaw_rate * dt);
    pitch = WrapTurn(pitch + pitch_rate * dt);
    orientation.SetFromEuler(yaw, pitch, 0.0f);

    velocity.x = Drive(velocity.x, move_x, kMoveAcceleration, dt, kMaxSpeed);
    velocity.y = Drive(velocity.y, lift, kMoveAcceleration, dt, kMaxSpeed);
    velocity.z = Drive(velocity.z, move_z, kMoveAcceleration, dt, kMaxSpeed);

    FcMatrix3x3 m;
    orientation.ToMatrix(m);
    position += (velocity * m) * dt;
}

void qcFlyCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext*)
{
    FcMatrix3x3 m;
    orientation.ToMatrix(m);
    FsCameraFrame::LookAt(out, m.Row(1), position, position + m.Row(2), GetFirstFieldOfView());
}
