// One step of a blade's motion: the drive train and handling words, the
// rigid body in midpoint sub-steps, the grid drop, and the wakes.
#include "sim/blade/qcBladeSim.h"

#include "core/maths/ScalarHelpers.h"
#include "sim/blade/BladeMaths.h"
#include "core/random/FcRandomGenerator.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/track/qcTrackSegment.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// Whether a blade at `at` may feel source's wake, and then source's speed in
// mph as the wake measures it. Most pairs of blades are plainly out of it
// (far from the whole of source's trail and from source itself, where the
// wake starts, or source too slow), so this comes before the full measure.
inline bool MayFeelWake(const FcVector& at, const qcBladeSim& source, float& speedMph)
{
    const qcPhysicsModel& model = *PhysicsModel;
    const float width = model.max_wake_width;
    if (source.wake_trail.Far(at, width) && !((at - source.position).LengthSquared() < width * width)) {
        return false;
    }
    speedMph = kWorldSpeedToMph * source.velocity.Length();
    return speedMph > model.min_wake_speed_mph;
}

}  // namespace

u32 qcBladeSim::SubStepCount(float dt)
{
    // A frame is clamped to 100 ms before it gets here; a step that is not
    // a sane number still gets one sub-step, and a huge one a bounded count.
    constexpr float kMostSubSteps = 480.0f;
    const float n = dt * 48.0f;
    if (!(n >= 1.0f)) {
        return 1;
    }
    return static_cast<u32>(std::fmin(n, kMostSubSteps));
}

bool qcBladeSim::ShouldChangeGear(bool high, float engineSpeed, float factor)
{
    const qcPhysicsModel& model = *PhysicsModel;
    const FcUnitCurve& current = high ? model.high_gear : model.low_gear;
    return OtherGearPullsHarder(high, engineSpeed, current.Evaluate(engineSpeed), factor);
}

bool qcBladeSim::OtherGearPullsHarder(bool high, float engineSpeed, float pull, float factor)
{
    const qcPhysicsModel& model = *PhysicsModel;
    const FcUnitCurve& other = high ? model.low_gear : model.high_gear;
    const float currentRatio = high ? model.high_gear_ratio : model.low_gear_ratio;
    const float otherRatio = high ? model.low_gear_ratio : model.high_gear_ratio;
    return other.Evaluate(engineSpeed * otherRatio / currentRatio) > pull * factor;
}

void qcBladeSim::Integrate(const qcYoke* controls, const qsSimState& from, qsSimState& to, const qsSimFrame& frame,
                           bool flag)
{
    if (controls != nullptr) {
        IntegrateSubSteps(*controls, from, to, frame.dt, flag);
    } else {
        qcYoke neutral;
        neutral.Reset();
        IntegrateSubSteps(neutral, from, to, frame.dt, flag);
    }
}

void qcBladeSim::Step(const qsSimFrame& frame, bool extras_only)
{
    qsSimState cur;
    GetState(cur);
    qsSimState next;
    if ((state_flags & kDestroyed) != 0) {
        next = cur;
    } else {
        IntegrateSubSteps(yoke, cur, next, frame.dt, false);
    }
    if ((state_flags & kHeld) != 0) {
        LowerHeldBlade(frame.dt, cur, next);
    }
    if (!extras_only) {
        SetState(next);
    } else {
        SetBladeExtras(next);
    }
}

void qcBladeSim::LowerHeldBlade(float dt, const qsSimState& cur, qsSimState& next)
{
    drop_timer -= dt;
    switch (drop_stage) {
    case 0:
        next.position.y = cur.position.y;
        break;
    case 1:
        // Waiting on the grid.
        next.position.y = cur.position.y;
        if (drop_timer < 0.0f) {
            drop_timer = 1.0f;
            drop_stage = 2;
        }
        break;
    case 2: {
        // A one-second drop to the hover height with a small wobble.
        if (drop_timer < 0.0f) {
            drop_stage = 3;
            break;
        }
        const float p = ClampValue(1.0f - drop_timer, 0.0f, 1.0f);
        const float s = 1.0f - (1.0f - p) * (1.0f - p);
        const float target =
            PhysicsModel->antigrav_ride_height * p + hover_clearance + cur.position.y + 1.5f - ground_distance;
        next.position.y = target * (1.0f - s) + next.position.y * s;
        const FcVector f = RotatedBy(cur.orientation, {0.0f, 0.0f, 1.0f});
        const float wobble =
            (0.01f * std::sin(3.0f * kPi * p) + 0.02f * std::sin(4.0f * kPi * p)) * (1.0f - 2.0f * std::fabs(p - 0.5f));
        const FcVector u = RotateAboutAxis({0.0f, 1.0f, 0.0f}, f, wobble);
        const FcVector side = u.Cross(f);
        const FcMatrix3x3 axes{side.x, side.y, side.z, u.x, u.y, u.z, f.x, f.y, f.z};
        FcQuaternion q;
        q.SetFromMatrix(axes);
        next.orientation = NormalisedOrIdentity(q);
        break;
    }
    default:
        break;
    }
    next.position.x = cur.position.x;
    next.position.z = cur.position.z;
}

void qcBladeSim::IntegrateSubSteps(const qcYoke& y, const qsSimState& in, qsSimState& out, const float& dt, bool)
{
    const qcPhysicsModel& model = *PhysicsModel;
    const float throttleValue = ThrottleControl(y);
    const float brakeValue = BrakeControl(y);
    const float steerValue = SteerControl(y);

    // Every word starts as in's: the placement and the ground record stay
    // unless changed below.
    out = in;

    const float ratio = in.high_gear ? model.high_gear_ratio : model.low_gear_ratio;
    // The current gear's pull at in's engine speed: the gear change, the
    // thrust and the skid recovery all ask for it.
    const float pull = (in.high_gear ? model.high_gear : model.low_gear).Evaluate(in.rpm);
    const FcVector v = in.linear_momentum * inverse_mass;
    const float speed = v.Length();
    const FcVector forward = RotatedBy(in.orientation, {0.0f, 0.0f, 1.0f});
    const float forwardSpeed = v.Dot(forward);

    // Engine speed. On the grid the pilot revs for a power start: holding the
    // revs in the band below the limiter charges it, hitting the limiter
    // loses the charge.
    if ((state_flags & kHeld) != 0) {
        if (power_uses != 0) {
            power_level = 1.0f;
            out.rpm = 1.0f;
        } else {
            const float target = throttleValue != 0.0f ? 1.0f : 0.0f;
            const float rise = (model.power_start_twitchiness * in.rpm + model.power_start_rpm_rate) * throttleValue * dt;
            float revs = MoveTowards(in.rpm, target, rise, model.power_start_rpm_decay_rate * dt);
            revs = ClampValue(revs, 0.0f, 1.0f);
            out.rpm = revs;
            if (revs == 1.0f) {
                power_level = 0.0f;
            } else {
                const float threshold = model.power_start_charge_threshold;
                const float x = ClampValue((revs - threshold) / (1.0f - threshold), 0.0f, 1.0f);
                const float charge = model.power_start_charge_rate * x;
                if (charge == 0.0f) {
                    power_level = std::fmax(power_level - model.power_start_charge_decay_rate * dt, 0.0f);
                } else {
                    power_level = ClampValue(power_level + charge * dt, 0.0f, 1.0f);
                    if (power_level == 1.0f) {
                        power_uses = 1;
                    }
                }
            }
        }
    } else {
        const float target = ClampValue(speed / model.max_rpm * ratio, 0.0f, 1.0f);
        out.rpm = ClampValue(MoveTowards(in.rpm, target, 3.0f * dt, 2.0f * dt), 0.0f, 1.0f);
    }

    // Smoothed controls. The first 0.75 s of a repair brakes hard.
    if (power_move == kPowerRepair && model.power_repair_time - power_move_time < 0.75f) {
        out.brake = MoveTowards(in.brake, 1.0f, 4.0f * dt, 4.0f * dt);
    } else {
        out.brake = MoveTowards(in.brake, brakeValue, 20.0f * dt, 20.0f * dt);
    }
    out.throttle = MoveTowards(in.throttle, throttleValue, 4.0f * dt, 0.5f * dt);
    const float live = 1.0f - model.steer_dead_zone;
    float magnitude = live > 0.0f ? (std::fabs(steerValue) - model.steer_dead_zone) / live
                                  : (std::fabs(steerValue) > model.steer_dead_zone ? 1.0f : 0.0f);
    magnitude = ClampValue(magnitude, 0.0f, 1.0f);
    const float steerTarget = magnitude > 0.0f ? SignOf(steerValue) * std::pow(magnitude, model.steer_response_power) : 0.0f;
    out.steer = MoveTowards(in.steer, steerTarget, 5.0f * dt, 5.0f * dt);

    // Gears: manual for a human who chose them, otherwise automatic (an AI
    // pilot shifts closer to the ideal point the more skilled it is).
    const bool aiDriven = (ai_flags & kAIDrives) != 0;
    if (player != nullptr && !GetPlayerAutomaticGears(player) && !aiDriven) {
        if (in.high_gear && qcYoke::IsPressEdge(y.gear_down)) {
            out.high_gear = false;
        } else if (!in.high_gear && qcYoke::IsPressEdge(y.gear_up)) {
            out.high_gear = true;
        }
    } else {
        const float factor = aiDriven ? (1.0f - GetAISkillFactor()) * 0.2f + 1.0001f : 1.1f;
        if (OtherGearPullsHarder(in.high_gear, in.rpm, pull, factor)) {
            out.high_gear = !in.high_gear;
        }
    }

    // The rigid body. Every sub-step's forces see in's blade words, and so
    // share the terms worked out from them.
    const sStepTerms terms = StepTerms(&y, in, pull);
    m_stepTerms = &terms;
    const u32 n = SubStepCount(dt);
    const float h = dt / static_cast<float>(n);
    if (n == 1) {
        MidpointStep(in, this, &y, RigidBodyDerivativeCallback, 0.0f, h, out);
    } else {
        qsSimState work[2] = {in, in};
        u32 newest = 0;
        for (u32 i = 0; i < n; ++i) {
            MidpointStep(work[newest], this, &y, RigidBodyDerivativeCallback, 0.0f, h, work[1 - newest]);
            newest = 1 - newest;
        }
        out.CopyMotion(work[newest]);
    }
    m_stepTerms = nullptr;
    out.orientation = NormalisedOrIdentity(out.orientation);

    // Steering drift of a damaged blade at speed.
    if ((state_flags & kExploding) != 0) {
        out.steer_wander = in.steer_wander != 0.0f ? -0.4f : 0.0f;
    } else if (std::fabs(in.steer_wander) < 0.4f && forwardSpeed > 200.0f) {
        const float d = (FcRandomGenerator::Shared().NextU32() & 1u) != 0 ? -1.0f : 1.0f;
        out.steer_wander = in.steer_wander + d * damage * dt;
    } else {
        out.steer_wander = MoveTowards(in.steer_wander, 0.0f, 0.25f * dt, 0.25f * dt);
    }

    // Skid: builds when the motion turns away from the nose, recovers when
    // they line up, under thrust and at low speed.
    if (!model.skid_enabled || aiDriven || in.linear_momentum.IsSmall()) {
        out.skid = 0.0f;
    } else {
        FcVector direction = in.linear_momentum;
        direction.Normalise();
        const float a = std::acos(ClampValue(direction.Dot(forward), 0.0f, 1.0f));
        const float m = model.min_skid_angle * kDegreesToRadians;
        const float M = model.max_skid_angle * kDegreesToRadians;
        float s = in.skid;
        if (a < m) {
            s -= (1.0f - a / m) * model.skid_recovery_rate * dt;
        } else {
            const float t = M > m ? InverseLerpClamped(a, m, M) : 1.0f;
            s += t * t * model.skid_entry_rate * dt;
        }
        s -= model.thrust_skid_recovery_rate * dt * pull * std::fmin(throttleValue, in.throttle);
        if (in.brake > 0.0f) {
            s += model.brake_skid_rate * dt;
        }
        const float span = model.max_skid_speed_mph - model.min_skid_speed_mph;
        const float speedScale =
            span > 0.0f ? ClampValue((kWorldSpeedToMph * speed - model.min_skid_speed_mph) / span, 0.0f, 1.0f) : 1.0f;
        out.skid = ClampValue(s * speedScale, 0.0f, 1.0f);
    }

    // Wakes of the other blades on the track.
    out.wake_force = {};
    out.wake_strength = 0.0f;
    if (model.wake_enabled) {
        u32 count = 0;
        qiSim* const* sims = GetTrackSims(track, count);
        const FcVector nose = ForwardAxis();
        const FcVector at = position;
        for (u32 i = 0; i < count; ++i) {
            const qiSim* other = sims[i];
            if (other == this || other == nullptr || !other->IsBlade()) {
                continue;
            }
            const qcBladeSim& source = static_cast<const qcBladeSim&>(*other);
            float speedMph = 0.0f;
            if (!MayFeelWake(at, source, speedMph)) {
                continue;
            }
            FcVector force;
            float strength = 0.0f;
            if (WakeNear(source, nose, speedMph, force, strength)) {
                out.wake_force += force;
                out.wake_strength += strength;
            }
        }
        out.wake_strength = ClampValue(out.wake_strength, 0.0f, 1.0f);
        const float most = model.wake_drag_max * model.wake_drag_damping;
        const float length = out.wake_force.Length();
        if (length > most) {
            out.wake_force *= most / length;
        }
    }

    // Placement on the track.
    if (in.segment != nullptr) {
        out.segment = FindTrackSegment(out.position, in.segment);
    }
    if (out.cursor.p_segment != nullptr) {
        UpdateTrackCursor(out.cursor, out.position);
    }
}

bool qcBladeSim::ComputeWakeEffect(const qcBladeSim& follower, const qcBladeSim& source, FcVector& force,
                                   float& strength)
{
    return follower.WakeFrom(source, follower.ForwardAxis(), force, strength);
}

bool qcBladeSim::WakeFrom(const qcBladeSim& source, const FcVector& nose, FcVector& force, float& strength) const
{
    float speedMph = 0.0f;
    return MayFeelWake(position, source, speedMph) && WakeNear(source, nose, speedMph, force, strength);
}

bool qcBladeSim::WakeNear(const qcBladeSim& source, const FcVector& nose, float speedMph, FcVector& force,
                          float& strength) const
{
    const qcBladeSim& follower = *this;
    const qcPhysicsModel& model = *PhysicsModel;
    const float widthSquared = model.max_wake_width * model.max_wake_width;
    float nearestSquared = widthSquared;
    const s32 nearest = source.wake_trail.Nearest(follower.position, model.max_wake_width, nearestSquared);
    // Nearer to the source itself than to its trail: the wake starts at the
    // source.
    const float sourceSquared = (follower.position - source.position).LengthSquared();
    qsWakePoint p;
    if (nearest >= 0 ? sourceSquared < nearestSquared : sourceSquared < widthSquared) {
        p = qsWakePoint::At(source.position, source.ForwardAxis(), source.surface_normal);
    } else if (nearest >= 0) {
        p = source.wake_trail[nearest];
    } else {
        return false;
    }

    const float s = (source.position - p.position).Length();
    if (!(s < model.wake_length)) {
        return false;
    }
    if (s <= 0.1f * model.wake_length && !((source.position - follower.position).Dot(source.ForwardAxis()) > 0.1f)) {
        return false;
    }
    const float u = s / model.wake_length;
    const float width = model.min_wake_width * (1.0f - u) + model.max_wake_width * u;
    const float a = ClampValue(std::fabs((follower.position - p.position).Dot(p.side)) / width, 0.0f, 1.0f);
    const float f1 = 1.0f - a * a;
    // std::fmax(0, x) without the library call: x unless below 0 or NaN.
    const float along = nose.Dot(p.forward);
    const float g = along >= 0.0f ? along : 0.0f;
    const float h = ClampValue((speedMph - model.min_wake_speed_mph) / (model.max_wake_speed_mph - model.min_wake_speed_mph),
                          0.0f, 1.0f);
    float k = 1.0f;
    if (u > 0.5f) {
        k = 2.0f * (1.0f - u);
    } else if (model.wake_front_length > 0.000001f && model.wake_front_length > u) {
        k = u / model.wake_front_length;
    }
    force = p.side * (-(follower.velocity.Dot(p.side)) * model.wake_drag_damping) * (f1 * g * h * p.strength);
    strength = p.strength * k * h * g * f1;
    return true;
}
