/*
 * Runs one racing blade for each simulation step: choosing who steers it, calling the physics
 * step, then ageing the timers and states that hang on the result. Update is the hub; it settles
 * the yoke from the pilot or the AI driver before Step, and afterwards passes through power,
 * damage, gestures, wake trail and grid release, whose order matters because they share
 * power_move, held_last_step and state_flags. Damage leads through an explosion to Respawn. State
 * is copied out and in by GetState and SetState, which replaces values that are not finite, while
 * GetBladeState also hands over the latest event time.
 */
#include "sim/blade/qcBladeSim.h"

#include "core/maths/ScalarHelpers.h"
#include "core/object/FcModuleRegistry.h"
#include "core/random/FcRandom.h"
#include "core/switches/FcSwitchSet.h"
#include "sim/blade/qiBladeController.h"
#include "sim/blade/BladeMaths.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/state/qsBladeState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Null means blades are built without a driver, which is why ai_driver is tested before each use.
// Setting it later does not give a driver to blades that already exist.
qtBladeControllerFactory BladeAIDriverFactory = nullptr;

FC_DEFINE_CLASS(qcBladeSim, qiRigidBodySim, GetGameModule)
{
    FC_FIELD(speed_stat);
    FC_FIELD(armour_stat);
    FC_FIELD(weight_stat);
    FC_FIELD(thrust_stat);
    FC_FIELD(handling_stat);
    FC_FIELD(skid_stat);
}

namespace {

// A statistic read from a data file, held to its limits; one that is not a
// number counts as the neutral 1.0.
float LimitStatistic(float v, float lo, float hi)
{
    // The finite test has to come first: a NaN fails both comparisons in ClampValue and would come
    // out unchanged. An infinity also gives 1.0, not the nearer limit.
    return std::isfinite(v) ? ClampValue(v, lo, hi) : 1.0f;
}

float Finite(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}

FcVector FiniteVector(const FcVector& v, const FcVector& fallback)
{
    return IsFiniteVector(v) ? v : fallback;
}

}  // namespace

float ThrottleControl(const qcYoke& y)
{
    // A negative value reads as no throttle, so the control cannot ask for reverse thrust.
    return ClampValue(FiniteControlValue(y.throttle.value), 0.0f, 1.0f);
}

float BrakeControl(const qcYoke& y)
{
    return ClampValue(FiniteControlValue(y.brake.value), 0.0f, 1.0f);
}

float SteerControl(const qcYoke& y)
{
    return ClampValue(FiniteControlValue(y.steer.value), -1.0f, 1.0f);
}

// The factory receives the blade while it is still being constructed: the yoke is already reset,
// but the mass and drop timer are not yet set, so a driver must not read those while it is being
// created.
qcBladeSim::qcBladeSim()
{
    m_blade = true;
    yoke.Reset();
    if (BladeAIDriverFactory != nullptr) {
        ai_driver = BladeAIDriverFactory(*this);
    }
    SetMass(kBaseMass);
    drop_timer = FcRandom::Global()->Float(2.0f, 3.0f);
    drop_stage = 1;
}

// Members are copied by hand, so a new one must be added to this list or the copy starts with its
// default. The player link and the driver are deliberately left out, and the cached mass and nose
// values are simply worked out again when first needed.
qcBladeSim::qcBladeSim(const qcBladeSim& other)
    : qiRigidBodySim(other),
      speed_stat(other.speed_stat),
      armour_stat(other.armour_stat),
      weight_stat(other.weight_stat),
      thrust_stat(other.thrust_stat),
      handling_stat(other.handling_stat),
      skid_stat(other.skid_stat),
      yoke(other.yoke),
      throttle(other.throttle),
      brake(other.brake),
      rpm(other.rpm),
      skid(other.skid),
      steer(other.steer),
      steer_wander(other.steer_wander),
      high_gear(other.high_gear),
      eliminated(other.eliminated),
      damage(other.damage),
      hit_severity(other.hit_severity),
      wall_contact_time(other.wall_contact_time),
      wall_side(other.wall_side),
      wall_contact(other.wall_contact),
      wall_direction(other.wall_direction),
      wake_force(other.wake_force),
      wake_strength(other.wake_strength),
      ai_flags(other.ai_flags),
      up_direction(other.up_direction),
      surface_normal(other.surface_normal),
      ground_distance(other.ground_distance),
      ground_extra(other.ground_extra),
      hover_clearance(other.hover_clearance),
      wake_trail(other.wake_trail),
      wake_trail_index(other.wake_trail_index),
      catchup_target(other.catchup_target),
      catchup_pack(other.catchup_pack),
      catchup_lap(other.catchup_lap),
      catchup_factor(other.catchup_factor),
      held_last_step(other.held_last_step),
      drop_timer(other.drop_timer),
      drop_stage(other.drop_stage),
      pending_collision(other.pending_collision),
      explode_delay(other.explode_delay),
      explosion_time(other.explosion_time),
      control_loss_time(other.control_loss_time),
      state_flags(other.state_flags),
      prediction(other.prediction),
      laps(other.laps),
      race_position(other.race_position),
      power_level(other.power_level),
      charge_time(other.charge_time),
      charging(other.charging),
      power_uses(other.power_uses),
      power_move(other.power_move),
      gesture_cooldown(other.gesture_cooldown),
      power_move_time(other.power_move_time),
      ram_window(other.ram_window),
      event_time(other.event_time),
      pending_event(other.pending_event)
{
    std::copy(std::begin(other.hover_points), std::end(other.hover_points), std::begin(hover_points));
    // The hull goes with the pads computed from it.
    if (other.collision_points.count >= kHullPoints) {
        collision_points = other.collision_points;
        // Equal counts show that the whole hull arrived. The bounds are taken only then, since
        // they describe the source's points; otherwise the default hull replaces a partial one.
        if (collision_points.count == other.collision_points.count) {
            bounds = other.bounds;
        } else {
            UseDefaultHull();
        }
    }
    m_blade = true;
    // The player's blade is the source; a driver is owned by one blade only.
    player = nullptr;
    if (BladeAIDriverFactory != nullptr) {
        ai_driver = BladeAIDriverFactory(*this);
    }
}

// The player's link to this blade is cleared first and the driver is released while the blade's
// own members still exist.
qcBladeSim::~qcBladeSim()
{
    if (player != nullptr) {
        ClearServerPlayerBlade(player, *this);
    }
    if (ai_driver != nullptr) {
        ai_driver->Release();
        ai_driver = nullptr;
    }
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
    m_blade = false;
}

// Sets the mass and everything derived from it, so the inverse values stay in step with it.
// Assigning mass directly would leave the old inertia behind.
void qcBladeSim::SetMass(float m)
{
    // Every step sets the mass its weight gives, nearly always the one set
    // before: while m and the four words it gave are as they were, bit for
    // bit, working them out again would give them again.
    sMassWords& kept = m_massWords;
    // The results are compared as well as m, so a change made to any of them elsewhere forces a
    // fresh calculation instead of being kept.
    if (kept.known && std::memcmp(&kept.m, &m, sizeof m) == 0 && std::memcmp(&kept.mass, &mass, sizeof mass) == 0 &&
        std::memcmp(&kept.inverse_mass, &inverse_mass, sizeof inverse_mass) == 0 &&
        std::memcmp(&kept.inertia, &inertia, sizeof inertia) == 0 &&
        std::memcmp(&kept.inverse_inertia, &inverse_inertia, sizeof inverse_inertia) == 0) {
        return;
    }
    mass = m;
    // A mass of practically zero gets an inverse of zero instead of a division by zero.
    inverse_mass = std::fabs(m) < 0.000001f ? 0.0f : 1.0f / m;
    inertia = FcMatrix3x3{};
    // These are the moments of a solid box 4 wide, 2 high and 6 long: m/12 times 2²+6² = 40 about
    // x, 4²+6² = 52 about y and 4²+2² = 20 about z.
    inertia.m00 = 40.0f * m / 12.0f;
    inertia.m11 = 52.0f * m / 12.0f;
    inertia.m22 = 20.0f * m / 12.0f;
    const float determinant = inertia.m00 * inertia.m11 * inertia.m22;
    // The matrix is diagonal, so its determinant is the product of the three moments, about 24 m³.
    // It falls under the limit for masses below roughly 0.0035, where the zero inverse stops
    // torques from turning the body.
    if (std::fabs(determinant) < 0.000001f) {
        inverse_inertia = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    } else {
        inverse_inertia = inertia;
        inverse_inertia.Invert();
    }
    kept = {m, mass, inverse_mass, inertia, inverse_inertia, true};
}

// Fits a box round the hull points and derives the hover clearance and pad positions from it. The
// hull must already hold at least kHullPoints points, as they are read without a check.
void qcBladeSim::PostLoad()
{
    qiSim::PostLoad();
    FcVector lo = collision_points[0];
    FcVector hi = collision_points[0];
    for (u32 i = 1; i < kHullPoints; ++i) {
        const FcVector& p = collision_points[i];
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    // For a hull spanning x -2..2 and z -3..3, dx is 4 and dz is 6, which puts the rear pads at x
    // ±0.8, z -1.95 and the nose pad at x 0, z 1.95.
    const float dx = hi.x - lo.x;
    const float dz = hi.z - lo.z;
    const float cx = (lo.x + hi.x) * 0.5f;
    const float cz = (lo.z + hi.z) * 0.5f;
    // Ten per cent more than the hull's depth below the origin: a lowest point at y -0.5 gives
    // 0.55.
    hover_clearance = -1.1f * lo.y;
    // Two pads at the rear corners, one at the nose.
    hover_points[0].position = {cx - 0.2f * dx, 0.0f, cz - 0.325f * dz};
    hover_points[1].position = {cx + 0.2f * dx, 0.0f, cz - 0.325f * dz};
    hover_points[2].position = {cx, 0.0f, cz + 0.325f * dz};
}

// The cache is keyed on the bits of the orientation, so code that changes the orientation has
// nothing to invalidate.
FcVector qcBladeSim::ForwardAxis() const
{
    // Asked for by every other blade's wake each step: turned once for each
    // orientation.
    if (!m_noseKnown || std::memcmp(&m_noseOrientation, &orientation, sizeof orientation) != 0) {
        FcQuaternion::RotateVector(m_nose, {0.0f, 0.0f, 1.0f}, orientation);
        m_noseOrientation = orientation;
        m_noseKnown = true;
    }
    return m_nose;
}

void qcBladeSim::LimitStatistics()
{
    speed_stat = LimitStatistic(speed_stat, 0.5f, 2.0f);
    armour_stat = LimitStatistic(armour_stat, 0.5f, 2.0f);
    weight_stat = LimitStatistic(weight_stat, 0.5f, 2.0f);
    thrust_stat = LimitStatistic(thrust_stat, 0.5f, 2.0f);
    handling_stat = LimitStatistic(handling_stat, 0.5f, 1.25f);
    // Skid has no range, only the guard against values that are not finite.
    skid_stat = Finite(skid_stat, 1.0f);
}

// Limits come first because the mass is computed from weight_stat. The AI then has its turn before
// Step, so its yoke takes effect in the same step, and the timers and follow-up states run on what
// Step left behind.
void qcBladeSim::Update(const qsSimFrame& frame, bool flag)
{
    const float dt = frame.dt;
    LimitStatistics();
    SetMass(kBaseMass * weight_stat);
    RecordBladeLapTime(*this, dt);

    // Who drives this step. In a launch mode the AI takes a racer over until
    // it first crosses the start line.
    bool aiThinks = (ai_flags & kAIThinks) != 0;
    bool aiDrives = (ai_flags & kAIDrives) != 0;
    s32 playerLaps = 0;
    // The override is worked out afresh each step and never written to ai_flags, so control
    // returns to the pilot as soon as the lap count leaves -1.
    if (GetRaceModeByte(track, 0) && GetServerPlayerLapCount(player, playerLaps) && playerLaps == -1) {
        aiThinks = true;
        aiDrives = true;
    }
    const FcSwitchSet& switches = GetDefaultSwitchSet();
    const bool aiForAll = switches.Contains(kSwitchAIDrivesAll);
    // Thinking and driving are separate: a driver may think while its yoke is ignored, and only a
    // driving one replaces the blade's yoke below. A held blade does neither.
    if ((aiThinks || aiForAll) && (state_flags & kHeld) == 0 && ai_driver != nullptr) {
        const qcYoke* shared = switches.Contains(kSwitchSharedInput) ? GetSharedInputYoke(track) : nullptr;
        ai_driver->Think(*this, frame, shared != nullptr ? *shared : yoke);
        if (aiDrives || aiForAll) {
            yoke = ai_driver->GetYoke();
            // An AI blade more than 20 units vertically or 30 sideways from the base line is put
            // back on its segment. A blade that its pilot drives is not caught here.
            if (std::fabs(cursor.offset_y) > 20.0f || std::fabs(cursor.offset_x) > 30.0f) {
                RespawnBladeAtSegment(segment, *this);
            }
        }
    }

    Step(frame, flag);

    wall_contact_time -= dt;
    if (wall_contact_time <= 0.0f) {
        wall_contact = false;
    }
    control_loss_time -= dt;
    gesture_cooldown -= dt;
    ram_window = std::fmax(ram_window - dt, 0.0f);

    // held_last_step still describes the previous step here, as ReleaseFromGrid updates it further
    // down. The step that releases the blade therefore skips UpdatePower, and a power start begins
    // with its full time.
    if (!held_last_step) {
        UpdatePower(dt, yoke);
    }
    UpdateDamage(dt);
    if (!aiThinks && !aiDrives) {
        UpdateGesture(dt);
    }
    RecordWakeTrail(dt);
    ReleaseFromGrid(aiDrives);
    pending_collision.Clear();

    // Only a rise in importance stamps a new time, so a boost (2) that lasts many steps is stamped
    // once, while an explosion (3) during it is stamped again. GetBladeState resets the level.
    const u32 importance = (state_flags & kExploding) != 0 ? 3u
                           : power_move != kPowerNone      ? 2u
                           : yoke.gesture != 0             ? 1u
                                                           : 0u;
    if (importance > pending_event) {
        pending_event = importance;
        event_time = GetRaceServerTime(track);
    }
}

// Picks a gesture for a blade that its pilot flies, after letting an old request from the driver
// run out. A gesture already in the yoke, or a cooldown not yet below zero, blocks a new one.
void qcBladeSim::UpdateGesture(float dt)
{
    if (ai_driver != nullptr && ai_driver->gesture_request != 0) {
        ai_driver->gesture_request_timer -= dt;
        if (ai_driver->gesture_request_timer <= 0.0f) {
            ai_driver->gesture_request_timer = 0.0f;
            ai_driver->gesture_request = 0;
        }
    }
    if (yoke.gesture != 0 || !(gesture_cooldown < 0.0f)) {
        return;
    }
    u32 gesture = 0;
    switch (power_move) {
    case kPowerNone:
        gesture = ai_driver != nullptr ? ai_driver->gesture_request : 0;
        break;
    case kPowerBoost: {
        // The chance climbs from 0 at 650 mph to 1 at 1200, so 925 mph gives one half. A failed
        // draw sets no cooldown, so it is repeated on each step of the boost.
        const float chance = InverseLerpClamped(kWorldSpeedToMph * velocity.ApproxLength(), 650.0f, 1200.0f);
        if (FcRandom::Global()->Float(0.0f, 1.0f) <= chance) {
            gesture = 5;
        }
        break;
    }
    case kPowerRam:
        gesture = cursor.offset_x < 0.0f ? 4 : 3;
        break;
    default:
        break;
    }
    if (gesture != 0) {
        yoke.gesture = gesture;
        gesture_cooldown = FcRandom::Global()->Float(8.0f, 16.0f);
    }
}

void qcBladeSim::RecordWakeTrail(float dt)
{
    // A sixteenth of the wake length: a wake of 160 units puts points at least 10 apart.
    const float spacing = PhysicsModel->wake_length * 0.0625f;
    const FcVector d = position - wake_trail[wake_trail_index].position;
    // The single-axis tests settle most long moves cheaply; the squared length catches diagonals.
    // With a spacing of 10, a move of (8, 0, 8) passes no axis test, but 128 exceeds 100.
    if (std::fabs(d.x) > spacing || std::fabs(d.y) > spacing || std::fabs(d.z) > spacing ||
        d.LengthSquared() > spacing * spacing) {
        wake_trail_index = (wake_trail_index + 1) % kWakePoints;
        wake_trail.Set(wake_trail_index, qsWakePoint::At(position, ForwardAxis(), surface_normal));
    }
    // Fading runs every step, so the trail of a blade standing still dies away too.
    wake_trail.Fade(0.1f * dt);
}

// Acts only on the step where the blade goes from held to free, whether it was held by its flag or
// by the start delay of a driving AI.
void qcBladeSim::ReleaseFromGrid(bool aiDrives)
{
    const bool heldNow = (aiDrives && ai_driver != nullptr && ai_driver->start_delay > 0.0f) ||
                         (state_flags & kHeld) != 0;
    if (held_last_step && !heldNow) {
        power_level = 0.0f;
        if (power_uses != 0) {
            // The power start: the use stored on the grid becomes a boost.
            power_move = kPowerBoost;
            power_move_time = PhysicsModel->power_start_time;
            power_uses = 0;
        }
        if (GetRaceModeByte(track, 0) || GetRaceModeByte(track, 4)) {
            // The refill has to follow the power start, which would otherwise spend the new uses
            // at once.
            power_uses = kMaxPowerUses;
        }
    }
    held_last_step = heldNow;
}

// Moves the blade from full damage through kExploding and kDestroyed to Respawn, using one
// countdown for both later stages.
void qcBladeSim::UpdateDamage(float dt)
{
    const qcPhysicsModel& model = *PhysicsModel;
    if ((state_flags & (kDestroyed | kExploding)) == 0) {
        bool explode = false;
        if (damage == 1.0f) {
            const bool human = player != nullptr && GetPlayerControlMethod(player) == 0;
            if (!human) {
                explode = true;
            } else {
                // A human pilot gets a few seconds' grace, less after heavy hits.
                if (explode_delay <= 0.0f) {
                    // A draw of 4 seconds after a hit of severity 0.25 leaves 3. The delay is
                    // drawn once and then counted down; if damage leaves 1.0 meanwhile, it is
                    // cancelled.
                    explode_delay = FcRandom::Global()->Float(3.0f, 6.0f) * (1.0f - ClampValue(hit_severity, 0.0f, 1.0f));
                }
                if (explode_delay > 0.0f) {
                    explode_delay -= dt;
                    explode = explode_delay <= 0.0f;
                }
            }
        } else {
            explode_delay = 0.0f;
        }
        if (explode) {
            state_flags |= kExploding;
            control_loss_time = std::fmax(model.pre_explosion_length, control_loss_time);
            explosion_time = model.explosion_length;
            if (IsSpecialRaceMode(track)) {
                if ((state_flags & kEliminated) == 0) {
                    state_flags |= kEliminated;
                    eliminated = true;
                }
                // The AI flags are cleared along with the yoke, otherwise the driver would fill
                // the yoke again on the next step.
                ai_flags &= ~(kAIThinks | kAIDrives);
                yoke.Reset();
            }
        }
    } else {
        explosion_time -= dt;
        // The difference is the time since the explosion began. With an explosion_length of 3 and
        // a pre_explosion_length of 1, the blade is destroyed when the timer reaches 2 and
        // respawns when it reaches 0.
        if ((state_flags & kExploding) != 0 && model.explosion_length - explosion_time >= model.pre_explosion_length) {
            state_flags &= ~kExploding;
            state_flags |= kDestroyed;
            linear_momentum = {};
            angular_momentum = {};
            angular_velocity = {};
        }
        if ((state_flags & kDestroyed) != 0 && explosion_time <= 0.0f) {
            state_flags &= ~(kDestroyed | kExploding);
            Respawn();
        }
    }
    // Cleared every step, so a grace period is shortened only by hits recorded since the last
    // call.
    hit_severity = 0.0f;
}

void qcBladeSim::Respawn()
{
    state_flags &= ~kDestroyed;
    damage = 0.0f;
    eliminated = false;
    RespawnBladeAtSegment(segment, *this);
    // The blade is placed first so that ForwardAxis follows its new orientation. Momentum is then
    // set from the same velocity, keeping the two in agreement.
    velocity = ForwardAxis() * (PhysicsModel->respawn_speed_mph * kMphToWorldSpeed);
    linear_momentum = velocity * mass;
    high_gear = false;
    power_uses = 0;
    power_move = kPowerNone;
    power_level = 0.0f;
    power_move_time = 0.0f;
    ram_window = 0.0f;
    charge_time = 0.0f;
}

void qcBladeSim::GetState(qsSimState& out) const
{
    qiRigidBodySim::GetState(out);
    out.rpm = rpm;
    out.high_gear = high_gear;
    out.throttle = throttle;
    out.brake = brake;
    out.skid = skid;
    out.wake_strength = wake_strength;
    out.wake_force = wake_force;
    out.steer = steer;
    out.steer_wander = steer_wander;
    out.up_direction = up_direction;
    out.surface_normal = surface_normal;
    out.ground_distance = ground_distance;
    out.ground_extra = ground_extra;
}

// Values that are not finite are replaced one by one, so a single bad number does not spoil the
// rest or spread through later steps. Finite values are taken without a range check.
void qcBladeSim::SetState(const qsSimState& in)
{
    qiRigidBodySim::SetState(in);
    const FcVector up{0.0f, 1.0f, 0.0f};
    // A ground record that is not finite reads as no ground under the pads.
    constexpr float kNoGround = 20.0f;
    up_direction = FiniteVector(in.up_direction, up);
    surface_normal = FiniteVector(in.surface_normal, up);
    ground_distance = Finite(in.ground_distance, kNoGround);
    ground_extra = Finite(in.ground_extra, kNoGround);
    SetBladeExtras(in);
}

void qcBladeSim::SetBladeExtras(const qsSimState& in)
{
    rpm = Finite(in.rpm, 0.0f);
    high_gear = in.high_gear;
    throttle = Finite(in.throttle, 0.0f);
    brake = Finite(in.brake, 0.0f);
    skid = Finite(in.skid, 0.0f);
    wake_strength = Finite(in.wake_strength, 0.0f);
    wake_force = FiniteVector(in.wake_force, {});
    steer = Finite(in.steer, 0.0f);
    steer_wander = Finite(in.steer_wander, 0.0f);
}

// Reading the state also consumes the pending event, so this is not const and a second call before
// the next Update reports a time of 0.
void qcBladeSim::GetBladeState(qsBladeState& out)
{
    out.position = position;
    out.orientation = orientation;
    out.velocity = velocity;
    out.throttle = throttle;
    out.brakes = brake;
    out.steer = steer;
    out.rpm = rpm;
    out.high_gear = high_gear;
    out.change_gear = ShouldChangeGear(high_gear, rpm, 1.01f);
    out.skid = skid;
    out.slipstream_edge = 0.0f;
    out.slipstream = wake_strength;
    out.damage = damage;
    out.power_move = power_move;
    out.power_level = power_level;
    out.power_uses = power_uses;
    out.gesture = yoke.gesture;
    out.collisions = pending_collision;
    out.flags.bits = state_flags;
    out.accurate_event_timestamp = event_time;
    // Back at zero, even a lesser event, such as a gesture after an explosion, can be stamped
    // again.
    pending_event = 0;
    event_time = 0.0f;
}
