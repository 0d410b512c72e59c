/*
 * Holds what game cameras share: the type that doubles as the object name, the bridge from the
 * engine's untyped context to the typed call, and helpers for glance, angles and path length.
 */
#include "cameras/items/qiCameraItem.h"

#include "cameras/items/qsCameraContext.h"

#include <cmath>
#include <numbers>

FC_DEFINE_ABSTRACT_CLASS(qiCameraItem, FiCameraItem, GetGameModule)
{
    FC_FIELD(type);
}

qiCameraItem::qiCameraItem() : type(kUnknownType) {}

void qiCameraItem::SetName(const FcString& name)
{
    type = name;
}

void qiCameraItem::GetViewTransform(FsCameraFrame& out, const void* context)
{
    // The cast is unchecked: the pointer must come from a qsCameraContext or be null.
    GetViewTransform(out, static_cast<const qsCameraContext*>(context));
}

void ApplyGlance(FcMatrix3x3& m, float glance)
{
    // Both rows are copied first because m changes in place; the roll below is therefore about the
    // forward row as it was before the turn.
    const FcVector up = m.Row(1);
    const FcVector forward = m.Row(2);

    FcMatrix3x3 turn;
    turn.SetFromAxisAngle(up, glance * std::numbers::pi_v<float>);
    m.MultiplyInPlace(turn);

    const float a = std::fabs(glance);
    // The tilt peaks at a glance of 0.5. A glance of 0.25 turns by 45 degrees and rolls by 5; at 1
    // the roll is back to 0.
    const float tilt = a < 0.5f ? 2.0f * a : 2.0f * (1.0f - a);
    const float sign = glance > 0.0f ? 1.0f : (glance < 0.0f ? -1.0f : 0.0f);
    FcMatrix3x3 roll;
    roll.SetFromAxisAngle(forward, sign * tilt * -0.17453294f);
    m.MultiplyInPlace(roll);
}

void GetEulerAngles(const FcMatrix3x3& m, float& yaw, float& pitch, float& roll)
{
    constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;
    // These branches also keep asin within its domain when rounding carries m21 past 1.
    if (m.m21 >= 1.0f) {
        yaw = std::atan2(-m.m10, m.m00);
        pitch = -kHalfPi;
        roll = 0.0f;
    } else if (m.m21 <= -1.0f) {
        yaw = std::atan2(m.m10, m.m00);
        pitch = kHalfPi;
        roll = 0.0f;
    } else {
        yaw = std::atan2(m.m20, m.m22);
        pitch = std::asin(-m.m21);
        roll = std::atan2(m.m01, m.m11);
    }
}

float GetPathDuration(const FcTransformEnvelope& motion)
{
    const u32 count = motion.keyframes.count;
    return count == 0 ? 0.0f : motion.keyframes[count - 1].time - motion.keyframes[0].time;
}
