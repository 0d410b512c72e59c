/*
 * Trails a camera behind its node. Update moves the stored offset toward a goal set by the node's
 * velocity, at a limited rate; GetViewTransform reads that offset without changing it and derives
 * eye, target and up, then applies shake and the blade's glance. The offset therefore follows only
 * as often as Update runs.
 */
#include "cameras/items/qcChaseCam.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qsCameraContext.h"
#include "core/object/FcModuleRegistry.h"
#include "core/random/FcRandom.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FiSceneNode.h"

#include <cmath>

FC_DEFINE_CLASS(qcChaseCam, qiCameraItem, GetGameModule)
{
    FC_FIELD(chase_delay);
    FC_FIELD(max_speed);
    FC_FIELD(from_point_y_offset);
    FC_FIELD(to_point_z_offset);
    FC_FIELD(up_bias);
    FC_FIELD(max_braking_pitch);
    FC_FIELD(max_shake_speed_kmh);
    FC_FIELD(max_shake_yaw);
    FC_FIELD(max_shake_pitch);
    FC_FIELD(max_shake_roll);
}

namespace {

constexpr float kDegree = 0.017453292f;

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

void SetFirstFieldOfView(FcEnvelope& envelope, float value)
{
    if (envelope.keyframes.count != 0) {
        envelope.keyframes[0].value = value;
    }
}

// Gives v's components along the rows of m. For a rotation, multiplying the result by m leads back
// to v.
FcVector ToAxes(const FcMatrix3x3& m, const FcVector& v)
{
    return {v.Dot(m.Row(0)), v.Dot(m.Row(1)), v.Dot(m.Row(2))};
}

} // namespace

qcChaseCam::qcChaseCam()
{
    type = FcString(kType);
    SetFirstFieldOfView(field_of_view, 1.2f);
    FcModuleRegistry::Instance()->AddLiveObject(this);
}

qcChaseCam::qcChaseCam(const qcChaseCam& other) = default;

qcChaseCam::~qcChaseCam()
{
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
}

// Replaces the registered fields with fixed values, so whatever they held before this call is
// lost.
void qcChaseCam::PostLoad()
{
    chase_delay = 0.014f;
    max_speed = 5.0f;
    from_point_y_offset = 1.1f;
    to_point_z_offset = 50.0f;
    up_bias = 0.5f;
    max_braking_pitch = 5.0f;
    max_shake_speed_kmh = 2500.0f;
    max_shake_yaw = 0.4f;
    max_shake_pitch = 0.2f;
    max_shake_roll = 0.2f;
    SetFirstFieldOfView(field_of_view, 1.2f);
}

void qcChaseCam::Update(FsSceneUpdateContext*, float dt)
{
    FcVector v;
    FiSceneNode::GetWorldVelocity(p_node, v);
    const FcMatrix3x3& r = GetTransform()->rotation;
    // The goal is in the node's axes. At 100 units per second straight ahead with a delay of
    // 0.014, z is -1.4 * 0.5 - 2.5 = -3.2, so the camera falls further back with speed.
    const FcVector goal = ToAxes(r, v * -chase_delay) * 0.5f - FcVector{0.0f, 0.0f, 2.5f};
    const FcVector e = goal - offset;
    const float step = max_speed * dt;
    const float distance = e.Length();
    // Moves at most one step and lands exactly on the goal when it is nearer, so the offset cannot
    // overshoot.
    if (distance > step) {
        offset += e * (step / distance);
    } else {
        offset = goal;
    }
}

float qcChaseCam::FieldOfViewAt(float speed_value, bool half_screen)
{
    // A speed of 600 gives q = 0.5 and a field of view of 1.15. The full range ends at 1.6, but
    // half screen caps q at 0.3, which is 1.054.
    const float q = Clamp(speed_value / 1200.0f, 0.0f, half_screen ? 0.3f : 1.0f);
    return 1.0f + 0.6f * q * q;
}

void qcChaseCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    const FcTransform& world = *GetTransform();
    const FcMatrix3x3& r = world.rotation;
    const FcVector t = world.translation;
    const qcBladeProxy* blade = context != nullptr ? context->target_blade : nullptr;

    FcMatrix3x3 shake;
    // When the game frame lasts 0 ms, no shake is computed and no random numbers are drawn.
    if (context != nullptr && IsCameraShakeOn() && FcFrameClock::Global().game_frame_ms != 0) {
        float s = 0.0f;
        if (blade != nullptr) {
            const float speed = GetProxyVelocity(AsProxy(const_cast<qcBladeProxy*>(blade))).Length();
            const float ratio = Clamp(speed * 3.6f / max_shake_speed_kmh, 0.0f, 1.0f);
            const float damage = GetBladeDamage(blade);
            const float rpm = GetBladeRpm(blade);
            // At full ratio, damage 0.5 and rpm 1 this is 1.5 * 0.4 + 0.4 = 1, so yaw stays within
            // max_shake_yaw degrees.
            s = (1.0f + 2.0f * damage * damage) * 0.4f * ratio + 0.4f * rpm * rpm;
        }
        FcRandom* random = FcRandom::Global();
        const float r1 = random->Float(-1.0f, 1.0f);
        const float r2 = random->Float(-1.0f, 1.0f);
        const float r3 = random->Float(-1.0f, 1.0f);
        shake.SetFromAngles(r3 * max_shake_yaw * s * kDegree, r2 * max_shake_pitch * s * kDegree,
                            r1 * max_shake_roll * s * kDegree);
    }

    FcVector v;
    FiSceneNode::GetWorldVelocity(p_node, v);
    const float speed = 2.25f * v.Length();

    FcVector up = r.Row(1) * up_bias + FcVector{0.0f, 1.0f, 0.0f} * (1.0f - up_bias);
    // With a bias of 0.5 an upside-down node cancels the world's up to zero, which cannot be
    // normalized.
    up = up.IsSmall() ? FcVector{0.0f, 1.0f, 0.0f} : up * (1.0f / up.Length());

    // from_point_y_offset counts twice, here and in the eye: at 1.1 and speed 200 the rise is 0.44
    // and the lift 0.484.
    const float rise = Clamp(from_point_y_offset * speed * 0.002f, 0.0f, 1.0f);
    const FcVector eye = t + offset * r + up * (rise * from_point_y_offset);
    const FcVector look = t + r.Row(2) * to_point_z_offset;

    // Shake turns the viewing direction and the up vector in the node's axes; the eye stays where
    // it is.
    const FcVector look1 = eye + (ToAxes(r, look - eye) * shake) * r;
    const FcVector up1 = (ToAxes(r, up) * shake) * r;

    FcMatrix3x3 glance;
    if (blade != nullptr) {
        ApplyGlance(glance, GetBladeGlance(blade));
    }
    // The glance in world axes: into the node's axes, turned, and back.
    FcMatrix3x3 toLocal = r;
    // The transpose of a rotation is its inverse.
    toLocal.Transpose();
    FcMatrix3x3 m;
    FcMatrix3x3::Multiply(m, toLocal, glance);
    m.MultiplyInPlace(r);
    // The glance swings around the parent node's position, or the camera's own when there is no
    // parent.
    const FcVector pivot =
        p_node != nullptr && p_node->p_parent != nullptr ? p_node->p_parent->GetWorldTransform().translation : t;

    const FcVector finalEye = pivot + (eye - pivot) * m;
    const FcVector finalTarget = pivot + (look1 - pivot) * m;
    // A direction, so it is turned without the pivot.
    const FcVector finalUp = up1 * m;

    const bool half = context != nullptr && context->view_shape == 1;
    FsCameraFrame::LookAt(out, finalUp, finalEye, finalTarget, FieldOfViewAt(speed, half));
}
