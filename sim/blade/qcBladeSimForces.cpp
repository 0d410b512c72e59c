// The blade force model: the force and torque on a blade for one evaluation
// of the state derivative.
#include "sim/blade/qcBladeSim.h"

#include "core/time/FcFrameClock.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/blade/BladeMaths.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/physics/qcPhysicsModel.h"

#include <cmath>

namespace {

// |x|^p with the sign of x.
float SignedPower(float x, float p)
{
    // The power is taken of the magnitude because std::pow gives NaN for a negative base with a
    // fractional exponent. For example, x = -4 with p = 1.5 gives -8.
    return SignOf(x) * std::pow(std::fabs(x), p);
}

// The shapes of the braking wobbles at time T, before their sizes: the same
// for every blade and every evaluation within a frame, so worked out once
// for each time.
struct sWobbles {
    // The time the two shapes below were worked out for; it is the cache key.
    float time;
    float roll;
    float yaw;
};

const sWobbles& WobblesAt(float T)
{
    // NAN compares unequal to everything, so the first call on each thread fills the cache. Being
    // thread_local it needs no lock, but the returned reference is overwritten by the thread's
    // next call with another time.
    thread_local sWobbles wobbles{NAN, 0.0f, 0.0f};
    if (!(wobbles.time == T)) {
        wobbles = {T, std::cos(0.019f * T) + std::sin(0.013f * T), std::cos(0.023f * T) + std::sin(0.017f * T)};
    }
    return wobbles;
}

// a normalised, or fallback when a is too short to have a direction. Asked
// three times by every derivative: inline.
inline FcVector NormalisedOr(FcVector a, const FcVector& fallback)
{
    // Tested before normalising, since dividing by a near-zero length would give a meaningless
    // direction.
    if (a.IsSmall()) {
        return fallback;
    }
    a.Normalise();
    return a;
}

}  // namespace

// Reads the blade's damage, wall contact and statistics besides s, so the result holds only while
// those stay put. The caller supplies pull, already evaluated on the curve of the gear in s.
qcBladeSim::sStepTerms qcBladeSim::StepTerms(const qcYoke* controls, const qsSimState& s, float pull)
{
    const qcPhysicsModel& model = *PhysicsModel;
    sStepTerms terms;
    terms.throttle = controls != nullptr ? ThrottleControl(*controls) : 0.0f;
    terms.brake = controls != nullptr ? BrakeControl(*controls) : 0.0f;
    const bool dying = damage == 1.0f && explode_delay > 0.0f;
    // The smaller of the control and the state's throttle counts: with the control released (0)
    // and the state still at 0.8 the thrust is zero at once, while a freshly pressed control is
    // held back by the state's value.
    terms.thrust = pull * model.engine_thrust * std::fmin(terms.throttle, s.throttle) *
                   (1.0f - (dying ? model.max_thrust_penalty : 0.0f)) * (1.0f + model.skid_thrust_boost * s.skid) *
                   thrust_stat;
    if (model.drag_enabled && model.catchup_enabled) {
        const bool aiDriven = (ai_flags & kAIDrives) != 0;
        float accelerationFactor = 0.0f;
        float brakingConstant = 0.0f;
        float holdOff = 0.0f;
        GetTrackCatchup(track, accelerationFactor, brakingConstant, holdOff);
        // The factor c is neutral at 1. With c = 1.5 and an acceleration factor of 0.4, throttle
        // scales the nose's drag to 0.8, and braking scales the drag to 1.2, plus the braking
        // constant when the AI drives. Throttle is tested first, so it wins when both are pressed.
        const float c = ClampValue(qcAICatchup::GetEffectiveFactor(*this), 0.1f, 1.9f);
        if (terms.throttle > 0.0f) {
            terms.catchup = sStepTerms::kCatchupNose;
            terms.catchup_scale = 1.0f - (c - 1.0f) * accelerationFactor;
        } else if (s.brake > 0.0f && c > 1.0f) {
            terms.catchup = sStepTerms::kCatchupAll;
            terms.catchup_scale = (c - 1.0f) * accelerationFactor + 1.0f + (aiDriven ? brakingConstant : 0.0f);
        }
    }

    if (model.righting_enabled) {
        const FcVector& A = s.up_direction;
        FcVector t = A;
        const FcVector& normal = s.surface_normal;
        const float wallride = model.max_wallride_angle * kDegreesToRadians;
        // The clamp keeps the angle within 0 to 90 degrees, so a normal facing away from the up
        // direction counts as 90. Beyond the wallride limit the target is the normal turned by
        // just that limit; when the two vectors are parallel there is no axis to turn about and
        // the up direction stays.
        if (m_surfaceAngle(ClampValue(normal.Dot(A), 0.0f, 1.0f)) > wallride) {
            FcVector n = normal.Cross(A);
            if (!n.IsSmall()) {
                n.Normalise();
                t = RotateAboutAxis(normal, n, wallride);
            }
        }
        terms.righting_up = t;
        const sWobbles& wobbles = WobblesAt(static_cast<float>(FcFrameClock::Global().application_total));
        terms.roll_wobble = wobbles.roll * model.max_braking_roll_wobble_angle * terms.brake * kDegreesToRadians;
        terms.yaw_wobble = wobbles.yaw * model.max_braking_yaw_wobble_angle * terms.brake * kDegreesToRadians;
    }

    if (model.antigrav_enabled) {
        const float h = hover_clearance + model.antigrav_ride_height;
        // Requiring h > 0 also guards the division below. A pad distance of 0.75h gives x = 0.75
        // and a quarter of the stiffness; 0.25h is raised to 0.5h and gives half, the largest
        // push.
        if (h > 0.0f && h > s.ground_distance) {
            const float x = std::fmax(0.5f * h, s.ground_distance) / h;
            terms.springs = true;
            terms.spring_push = (1.0f - x) * model.antigrav_stiffness * kBaseMass;
        }
    }

    if (model.drag_enabled) {
        // k can pass 1, and the blend below then extrapolates beyond the skid power. A skid of 0.5
        // with skid_stat 1 gives k = 0.25.
        const float k = ClampValue(skid_stat * s.skid * s.skid, 0.0f, 2.0f);
        terms.drag_power_xy = (1.0f - k) * model.normal_drag_power_xy + k * model.skid_drag_power_xy;
        const float b = s.brake;
        float pz = (1.0f - b) * model.normal_drag_power_z + b * model.braking_drag_power_z;
        // Scraping can raise the exponent but never lower it, because of the fmax. While
        // wall_contact is set the mean of the scraping and normal powers applies; for the rest of
        // the contact time the full scraping power does.
        if (wall_contact_time > 0.0f) {
            const float scraping = wall_contact ? (model.scraping_drag_power_z + model.normal_drag_power_z) * 0.5f
                                                : model.scraping_drag_power_z;
            pz = std::fmax(pz, scraping);
        }
        terms.drag_power_z = pz;
        terms.drag_fix = (1.0f - s.skid) * model.z_drag_fix;
        // Blends from 1 without a wake to wake_z_drag_reduction at full strength: strength 0.5 and
        // a reduction of 0.6 give 0.8.
        terms.wake_drag_share = 1.0f - s.wake_strength + s.wake_strength * model.wake_z_drag_reduction;
    }
    return terms;
}

void qcBladeSim::ComputeForces(const qcYoke* controls, const qsSimState& s, const FcVector& v, const FcVector& w,
                               FcVector& force, FcVector& torque)
{
    const qcPhysicsModel& model = *PhysicsModel;
    sStepTerms own;
    // During a step the shared terms are already set and controls is not read here. A call outside
    // a step has to work out its own terms from the state it was given.
    if (m_stepTerms == nullptr) {
        const FcUnitCurve& curve = s.high_gear ? model.high_gear : model.low_gear;
        own = StepTerms(controls, s, curve.Evaluate(s.rpm));
    }
    const sStepTerms& terms = m_stepTerms != nullptr ? *m_stepTerms : own;

    // The conjugate below is the inverse rotation only for a unit quaternion, so the orientation
    // is normalised before any use.
    const FcQuaternion q = NormalisedOrIdentity(s.orientation);
    // The body's axes in the world, turned together.
    static constexpr FcVector kAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    FcVector axes[3];
    FcQuaternion::RotateVectors(axes, kAxes, 3, q);
    const FcVector X = axes[0];
    const FcVector Y = axes[1];
    const FcVector Z = axes[2];
    const FcVector A = s.up_direction;
    // Right and heading across the up direction; a nose along the up
    // direction has no heading of its own and takes the body's axes.
    const FcVector R = NormalisedOr(A.Cross(Z), X);
    const FcVector H = NormalisedOr(R.Cross(A), Z);

    const float speed = v.Length();
    const float speedMph = kWorldSpeedToMph * speed;
    const float forwardMph = kWorldSpeedToMph * std::fabs(v.Dot(Z));
    const FcQuaternion conjugate{q.w, -q.x, -q.y, -q.z};
    const FcVector local = RotatedBy(conjugate, v);
    // Direction of motion in body axes. It stays zero near rest, which avoids dividing by zero and
    // makes the projection P in the drag zero too.
    const FcVector u = speed > 0.000001f ? local * (1.0f / speed) : FcVector{};
    const float yawRate = w.Dot(A);
    const bool dying = damage == 1.0f && explode_delay > 0.0f;
    const bool exploding = (state_flags & kExploding) != 0;
    const float maxYawRate = model.max_yaw_rate * kDegreesToRadians;

    // A held blade or one that has lost control gets no steering, wall alignment, thrust or
    // righting. Gravity, hover and drag below still act on it.
    if ((state_flags & kHeld) == 0 && !(control_loss_time > 0.0f)) {
        const bool wallAligning = model.wall_align_enabled && wall_contact_time > 0.0f;

        // Yaw: a servo on the yaw rate towards the steering's target rate.
        if (model.yaw_enabled) {
            float target = maxYawRate * s.steer;
            // Line assistance is for blades the AI does not drive, and needs a segment to sample
            // from. The cursor is copied because s is const and sampling works on a cursor of its
            // own.
            if (model.line_righting_enabled && (ai_flags & kAIDrives) == 0 && s.cursor.p_segment != nullptr) {
                const float lookahead = std::fmax(velocity.ApproxLength() * model.line_righting_lookahead,
                                                  model.min_line_righting_lookahead);
                const float d = WrapTrackDistance(lookahead * TrackDistanceScale + s.cursor.lap_distance);
                qsAISegmentCursor lineCursor = s.cursor;
                FcVector point;
                if (SampleBestLinePoint(track, lineCursor, d, point)) {
                    FcVector dir = point - s.position;
                    if (dir.Length() >= 0.000001f) {
                        dir.Normalise();
                    }
                    // A point behind the heading is ignored, so the assistance does not turn a
                    // blade round. The correction grows with the angle to the point and with
                    // speed, and the clamp keeps steering plus assistance within the maximum yaw
                    // rate.
                    if (dir.Dot(H) > 0.0f) {
                        target += std::atan2(dir.Dot(R), dir.Dot(H)) * velocity.Length() * model.line_correction_rate *
                                  0.001f;
                        target = ClampValue(target, -maxYawRate, maxYawRate);
                    }
                }
            }
            // Applied after the clamp, so the wander of a dying blade may carry the target past
            // the maximum yaw rate.
            if (dying) {
                target *= 1.0f + model.max_steer_wander_penalty * s.steer_wander;
            }
            float err = target - yawRate;
            // Small errors are squared with their sign kept, which softens the servo near its
            // target: 0.02 becomes 0.0008.
            if (std::fabs(err) < 0.05f) {
                err = 2.0f * err * std::fabs(err);
            }
            // Torque fades with speed, from full at rest to min_proportional_steer_scale at the
            // limit speed and above. With a minimum of 0.4, half the limit speed gives 0.7.
            const float scale = ClampValue(speedMph / model.max_proportional_steer_speed_mph, 0.0f, 1.0f);
            float size = model.yaw_torque_strength * inertia.m11 * err * handling_stat *
                         (1.0f - (1.0f - model.min_proportional_steer_scale) * scale);
            // Against a wall only steering away from it turns the blade.
            if (wallAligning && (std::fabs(s.steer) < 0.05f || SignOf(s.steer) == wall_side)) {
                size = 0.0f;
            }
            torque += A * size;
        }

        // Wall alignment: turns the nose along the wall touched.
        if (wallAligning) {
            // d is the cosine between nose and wall, so the torque vanishes once they are parallel
            // and is strongest when they are square; d = 0.8 leaves a fifth of it.
            const float d = wall_direction.Dot(Z);
            torque += A * (model.wall_align_strength * SignOf(d) * (1.0f - std::fabs(d)) * kBaseYawInertia);
        }

        // Thrust along the nose; a boost pushes on top, unscaled.
        force += Z * terms.thrust;
        if (power_move == kPowerBoost) {
            force += RotatedBy(q, {0.0f, 0.0f, model.power_boost_thrust});
        }

        // Righting: turns the body's up towards a target up that banks into
        // turns, pitches with climbing and braking, and wobbles under brakes.
        if (model.righting_enabled) {
            FcVector t = terms.righting_up;
            // The yaw rate's share of its maximum is used as radians of bank, so a full-rate turn
            // asks for one radian before scaling. The speed scale is squared: halfway between the
            // two roll speeds only a quarter of the roll applies.
            const float roll = terms.roll_wobble + yawRate / maxYawRate;
            const float rollScale = ClampValue((forwardMph - model.min_roll_speed_mph) /
                                                   (model.max_roll_speed_mph - model.min_roll_speed_mph),
                                               0.0f, 1.0f);
            t = RotateAboutAxis(t, Z, -(roll * rollScale * rollScale));
            t = RotateAboutAxis(t, {0.0f, 1.0f, 0.0f}, -terms.yaw_wobble);
            // The climb rate is weighted by overall speed, so slow blades hardly pitch. A blade
            // moving straight up at half of max_pitch_speed_mph gets 0.5 x 0.5 = 0.25 of the
            // angle.
            const float climb = ClampValue(v.Dot(A) / (model.max_pitch_speed_mph * kMphToWorldSpeed) *
                                               ClampValue(speedMph / model.max_pitch_speed_mph, 0.0f, 1.0f),
                                           -1.0f, 1.0f);
            const float pitch = model.max_pitch_angle * climb * kDegreesToRadians;
            const float braking = model.max_braking_pitch_angle * s.brake *
                                  ClampValue(speedMph / model.max_braking_pitch_speed_mph, 0.0f, 1.0f) *
                                  kDegreesToRadians;
            t = RotateAboutAxis(t, X, braking - pitch);

            FcVector axis = Y.Cross(t);
            // When up and target are parallel or exactly opposite there is no axis, and no torque
            // is applied. Otherwise the torque grows with the angle until max_righting_angle caps
            // it.
            if (!axis.IsSmall()) {
                axis.Normalise();
                const float angle = ClampValue(std::acos(ClampValue(Y.Dot(t), 0.0f, 1.0f)), 0.0f,
                                               model.max_righting_angle * kDegreesToRadians);
                torque += axis * (model.righting_torque_strength * angle * kBaseYawInertia);
            }
        }
    }

    // A blown-up blade tumbles.
    if (exploding) {
        // The spin keeps the sense of the present yaw and its size is capped at 500, reached at a
        // speed of 125.
        torque += (Z + Y * 0.04f) * (SignOf(yawRate) * std::fmin(4.0f * speed, 500.0f));
    }

    // Gravity pulls down the track's up direction, with a share towards the
    // world's down that shrinks on slopes.
    if (model.gravity_enabled) {
        // On level ground the full hill_strength goes to the world's vertical. With the nose along
        // a heading whose y is 0.5, half of it does.
        const float share = model.hill_strength * (1.0f - std::fmax(0.0f, Z.Dot(H)) * std::fabs(H.y));
        // The vector points upwards; the subtraction below turns it into a downward pull.
        const FcVector down = NormalisedOr(A * (1.0f - share) + FcVector{0.0f, 1.0f, 0.0f} * share, {0.0f, 1.0f, 0.0f});
        force -= down * (model.gravitational_constant * mass);
    }

    // Hover springs under the pads: they stop growing at half the hover
    // height.
    if (model.antigrav_enabled && terms.springs) {
        // The push is fixed for the step, while the damping follows this evaluation's v. Rising
        // fast enough makes the sum negative, which pulls the blade back down.
        force += A * (terms.spring_push - v.Dot(A) * model.antigrav_damping * kBaseMass);
    }

    // Hover drag: a fixed drag while moving, fading quadratically near rest.
    if (model.antigrav_drag_enabled) {
        // Dividing v by speed leaves a pure direction, so the drag is 200 without brakes and 700
        // at full brakes. Below 0.1 it fades: a speed of 0.05 gives 0.5 x 0.5 x 200 = 50, and the
        // brakes do not count.
        if (speed > 0.1f) {
            force -= v * ((200.0f + 500.0f * s.brake) / speed);
        } else if (speed > 0.000001f) {
            const float slow = 10.0f * speed;
            force -= v * (slow * slow * 200.0f / speed);
        }
    }

    if (model.wake_enabled) {
        force += s.wake_force;
    }

    // Air drag in body axes.
    if (model.drag_enabled) {
        const float ax = model.airframe_drag_x;
        const float ay = model.airframe_drag_y;
        // The nose and tail have their own coefficients, chosen by whether the blade moves
        // forwards or backwards along its nose.
        const float az = u.z > 0.0f ? model.airframe_drag_z_front : model.airframe_drag_z_rear;
        float dx = SignedPower(local.x, terms.drag_power_xy);
        float dy = SignedPower(local.y, terms.drag_power_xy);
        float dz = SignedPower(local.z, terms.drag_power_z);

        if (terms.catchup == sStepTerms::kCatchupNose) {
            dz *= terms.catchup_scale;
        } else if (terms.catchup == sStepTerms::kCatchupAll) {
            dx *= terms.catchup_scale;
            dy *= terms.catchup_scale;
            dz *= terms.catchup_scale;
        }

        const FcVector D{ax * dx, ay * dy, az * dz};
        const float P = D.Dot(u);
        const float f = terms.drag_fix;
        const float W = terms.wake_drag_share;
        // With f = 0 this is the plain drag, its nose part reduced by the wake share W. As f
        // grows, part of the drag along the motion is taken out and the nose's share is counted
        // double. Straight ahead the nose factor is (1 - f) x W + f, so f = 0.25 and W = 0.8 give
        // 0.85. A higher speed_stat divides the whole drag down.
        FcVector drag{(D.x - f * u.x * P) / speed_stat, (D.y - f * u.y * P) / speed_stat,
                      ((1.0f - f) * W * D.z + f * (2.0f * D.z - u.z * P)) / speed_stat};
        if (exploding) {
            drag *= 0.5f;
        }
        force += RotatedBy(q, drag * -model.air_density);
    }

    // Angular damping is left out while exploding, so the tumbling torque above is not opposed by
    // it.
    if (!exploding) {
        torque -= w * 600.0f;
    }
}
