/*
 * Turns the motion of a blade's node into a swaying, shaking view from that node. Update filters
 * the node's acceleration and derives eye_offset and sway_rotation from it; GetViewTransform lays
 * these over the node's current transform together with the glance. FieldOfView reads the same
 * filtered acceleration, so Update should run before the view is taken each frame. The eye, look
 * point and up vector are worked out in the node's axes and turned back to world at the end.
 */
#include "cameras/items/qiBladeMountedCam.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qsCameraContext.h"
#include "core/object/FcModuleRegistry.h"
#include "core/random/FcRandom.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FiSceneNode.h"

#include <cmath>

namespace {

constexpr float kDegree = 0.017453292f;

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

float Sign(float x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

bool IsSmall(const FcVector& v)
{
    return std::fabs(v.x) < 1e-6f && std::fabs(v.y) < 1e-6f && std::fabs(v.z) < 1e-6f;
}

// The dot products give v's components along m's rows; multiplying such a result by m leads back
// to world, as GetViewTransform does at its end.
FcVector ToAxes(const FcMatrix3x3& m, const FcVector& v)
{
    return {v.Dot(m.Row(0)), v.Dot(m.Row(1)), v.Dot(m.Row(2))};
}

// How far along its range one axis of the acceleration is, signed.
float SwayPart(float a, float lo, float hi, float limit)
{
    // With lo 1 and hi 15, an acceleration of -80 gives (8 - 1) / 14 = 0.5, signed -0.5.
    // Magnitudes under lo * 10 give 0, so small jolts do not move the eye. hi must differ from lo.
    return Clamp((std::fabs(a) * 0.1f - lo) / (hi - lo), 0.0f, limit) * Sign(a);
}

} // namespace

qiBladeMountedCam::qiBladeMountedCam(const char* type_name, const Family& family) : m_family(family)
{
    type = FcString(type_name);
    if (field_of_view.keyframes.count != 0) {
        field_of_view.keyframes[0].value = 1.2f;
    }
    FcModuleRegistry::Instance()->AddLiveObject(this);
}

qiBladeMountedCam::~qiBladeMountedCam()
{
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
}

void qiBladeMountedCam::PostLoad()
{
    up_bias = 0.7f;
    min_acceleration_x = 1.0f;
    min_acceleration_y = 1.0f;
    min_acceleration_z = 1.0f;
    max_acceleration_x = 10.0f;
    max_acceleration_y = 5.0f;
    max_acceleration_z = 15.0f;
    max_braking_pitch = 7.0f;
    max_shake_speed_kmh = 1800.0f;
    max_shake_yaw = 0.2f;
    max_shake_pitch = 0.3f;
    max_shake_roll = 0.4f;
}

void qiBladeMountedCam::AttachTarget(qsGeneratedCameraState*, qiProxy* proxy)
{
    // This target supplies rpm and damage in Update; the glance comes from the context's
    // target_blade instead.
    target = AsBladeProxy(proxy);
}

void qiBladeMountedCam::Update(FsSceneUpdateContext*, float dt)
{
    const FcMatrix3x3& r = GetTransform()->rotation;
    // At a time step of about zero the division by dt is skipped and the velocity is recorded as
    // zero. The next moving frame then sees its whole velocity as one change, which the rate limit
    // below holds back.
    const bool still = std::fabs(dt) < 1e-6f;
    FcVector v;
    FcVector wanted;
    if (!still) {
        FcVector world;
        FiSceneNode::GetWorldVelocity(p_node, world);
        v = ToAxes(r, world);
        wanted = (v - previous_velocity) * (1.0f / dt);
    }
    previous_velocity = v;

    // The acceleration follows at a limited rate, so a sudden stop does not
    // throw the eye.
    const FcVector d = wanted - acceleration;
    if (!IsSmall(d)) {
        const float length = d.Length();
        // The change is limited to 100 a second: at dt 0.02 that is 2 per frame, so a jump of 10
        // takes five frames.
        const float step = length < 100.0f * dt ? length : 100.0f * dt;
        acceleration += d * (step / length);
    } else {
        acceleration = wanted;
    }

    const float kmh = still ? 0.0f : v.Length() * 3.6f;
    float brakingPitch = 0.0f;
    float corneringYaw = 0.0f;
    if (IsSmall(acceleration)) {
        eye_offset = FcVector{};
    } else {
        const float swayX = 0.1f * SwayPart(acceleration.x, min_acceleration_x, max_acceleration_x, 1.0f);
        const float swayY = 0.1f * SwayPart(acceleration.y, min_acceleration_y, max_acceleration_y, 1.0f);
        const float swayZ = 0.2f * SwayPart(acceleration.z, min_acceleration_z, max_acceleration_z, 1.0f);
        // The eye moves against the acceleration, by at most 0.1 sideways, 0.1 vertically and 0.2
        // along the node.
        eye_offset = FcVector{-swayX, -swayY, -swayZ};
        // At full braking swayZ is -0.2, which gives 7 * 0.2 = 1.4 degrees of downward pitch.
        // Speeding up adds no pitch.
        brakingPitch = swayZ < 0.0f ? max_braking_pitch * swayZ * -kDegree : 0.0f;
        corneringYaw = 0.5f * swayX;
    }

    const float speedTerm = 0.4f * Clamp(kmh / max_shake_speed_kmh, 0.0f, 1.0f);
    const float rpm = GetBladeRpm(target);
    const float damage = GetBladeDamage(target);
    // At 900 km/h the speed term is 0.2; damage 1 makes it 0.8 in a family with damage_shake, and
    // an rpm value of 0.5 adds 0.3.
    float shake = (m_family.damage_shake ? (1.0f + 3.0f * damage * damage) * speedTerm : speedTerm) + 1.2f * rpm * rpm;
    // Only the random part is dropped here; braking pitch and cornering yaw still reach the
    // rotation.
    if (dt == 0.0f || !IsCameraShakeOn()) {
        shake = 0.0f;
    }
    FcRandom* random = FcRandom::Global();
    // The three numbers are drawn even when the shake is 0, so each call takes the same count from
    // the global generator.
    const float r1 = random->Float(-1.0f, 1.0f);
    const float r2 = random->Float(-1.0f, 1.0f);
    const float r3 = random->Float(-1.0f, 1.0f);
    const float roll = r1 * max_shake_roll * shake * kDegree;
    const float pitch = r2 * max_shake_pitch * shake * kDegree + brakingPitch;
    const float yaw = r3 * max_shake_yaw * shake * kDegree + corneringYaw;
    sway_rotation.SetFromAngles(yaw, pitch, roll);
}

float qiBladeMountedCam::FieldOfView(const FcVector& v, bool half_screen) const
{
    const float limit = half_screen ? m_family.half_screen_limit : 1.0f;
    const float s = Clamp(v.Length() * 2.25f / 1200.0f, 0.0f, limit);
    const float t = SwayPart(acceleration.z, min_acceleration_z, max_acceleration_z, limit);
    // With a limit of 1 the sum runs from 1.2 to 1.8, and with 0.2 from 1.28 to 1.4. A speed of
    // 200 without acceleration gives 1.3 + 0.4 * 0.375 = 1.45 on a full screen.
    return Clamp(1.3f + 0.4f * s + 0.1f * t, 1.0f, 2.2f);
}

void qiBladeMountedCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    const FcTransform& world = *GetTransform();
    const FcMatrix3x3& r = world.rotation;
    const FcVector p = world.translation;
    FcVector v;
    FiSceneNode::GetWorldVelocity(p_node, v);

    FcMatrix3x3 s;
    if (context != nullptr && context->target_blade != nullptr) {
        float glance = GetBladeGlance(context->target_blade);
        if (m_family.limit_glance) {
            glance = Clamp(glance, -0.5f, 0.5f);
        }
        ApplyGlance(s, glance);
    }

    // The look point lies 80 ahead plus a tenth of a second of travel, so the view leans toward
    // where the blade is really moving.
    const FcVector d = r.Row(2) * 80.0f + v * 0.1f;
    // The up vector leans toward the world's up by a fixed bias (the
    // up_bias field is kept with the tuning but does not act).
    FcVector u = r.Row(1) + FcVector{0.0f, 0.7f, 0.0f};
    u = IsSmall(u) ? FcVector{0.0f, 1.0f, 0.0f} : u * (1.0f / u.Length());

    const FcVector q = m_family.glance_pivot;
    // Shifting by q before and after the turn swings the point around the pivot. With a pivot of
    // zero the eye stays on the node and just the view direction turns.
    const auto glanced = [&](const FcVector& x) { return (x - q) * s + q; };
    // The offset is added after the sway rotation, so the shake does not turn it.
    const FcVector eyeLocal = glanced(FcVector{}) * sway_rotation + eye_offset;
    const FcVector lookLocal = glanced(ToAxes(r, d)) * sway_rotation;
    // The up vector is a direction, so it takes the rotations but not the pivot shift.
    const FcVector upLocal = (ToAxes(r, u) * s) * sway_rotation;

    const FcVector eye = p + eyeLocal * r;
    const FcVector look = p + lookLocal * r;
    const FcVector up = upLocal * r;
    const bool half = context != nullptr && context->view_shape == 1;
    FsCameraFrame::LookAt(out, up, eye, look, FieldOfView(v, half));
}
