// Two blades meeting: the impulse that parts them, the ram from behind, the
// damage of the impact and the records the clients show; and the damage
// entry that the track collisions share.
#include "sim/blade/qcBladeSim.h"

#include "core/switches/FcSwitchSet.h"
#include "sim/blade/BladeMaths.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/collision/CollisionMaths.h"
#include "sim/physics/qcPhysicsModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Switch of the default switch set under which no blade takes damage.
constexpr u32 kSwitchNoDamage = 0x8000000;

constexpr float kRestitution = 1.25f;
constexpr float kHalfArcFactor = 0.008726646f;  // degrees of a whole arc to radians of half of it

void ApplyImpulse(qcBladeSim& blade, const FcVector& impulse)
{
    blade.linear_momentum += impulse;
    blade.velocity = blade.linear_momentum * blade.inverse_mass;
}

// The record of a blade-blade collision for blade s: its hull point nearest
// to the other blade's centre (the first of equals, in hull order).
void RecordBladeCollision(qcBladeSim& s, const qcBladeSim& other)
{
    if (s.pending_collision.count != 0) {
        return;
    }
    const u32 points = std::min(s.collision_points.count, qiSim::kHullPoints);
    FcVector nearest;
    FcVector offset;
    float best = 3.40282347e38f;
    for (u32 i = 0; i < points; ++i) {
        const FcVector turned = RotatedBy(s.orientation, s.collision_points[i]);
        const float d = (turned + s.position - other.position).LengthSquared();
        if (d < best) {
            best = d;
            nearest = s.collision_points[i];
            offset = turned;
        }
    }
    qsBladeCollisionState record;
    record.delta = nearest;
    record.normal = NormalisedUnlessSmall(offset + FcVector{0.0f, 0.0f, 0.0001f});
    record.velocity = s.velocity;
    record.type = qsBladeCollisionState::kBladeBladeType;
    s.pending_collision.Add(record);
}

}  // namespace

void qcBladeSim::CollideWithBlade(qcBladeSim& a, qcBladeSim& b)
{
    const qcPhysicsModel& model = *PhysicsModel;

    // The line of centres, from b to a; blades at one place part along z.
    FcVector d = a.position - b.position;
    if (d.IsSmall()) {
        d.z += 0.0001f;
    }
    FcVector n = NormalisedUnlessSmall(d);
    const float approach = -(a.velocity - b.velocity).Dot(n);
    // Two blades that cannot be moved exchange nothing.
    const float j = SafeQuotient(kRestitution * approach, a.inverse_mass + b.inverse_mass);

    // A blade is behind the other when the other lies within the arc ahead
    // of its nose; n then runs from the rear blade to the front one.
    const FcVector fa = RotatedBy(a.orientation, {0.0f, 0.0f, 1.0f});
    const FcVector fb = RotatedBy(b.orientation, {0.0f, 0.0f, 1.0f});
    const float c = std::cos(model.rear_collision_arc * kHalfArcFactor);
    qcBladeSim* front = nullptr;
    qcBladeSim* rear = nullptr;
    if (fb.Dot(n) > c) {
        front = &a;
        rear = &b;
    } else if (fa.Dot(n) < -c) {
        n = -n;
        front = &b;
        rear = &a;
    }
    ApplyImpulse(front != nullptr ? *front : a, n * j);
    ApplyImpulse(rear != nullptr ? *rear : b, n * -j);

    // A ram: a boosting blade hitting another from behind spins it and takes
    // its control away for a moment.
    const bool ram = rear != nullptr && rear->ram_window > 0.0f;
    float bonus = 0.0f;
    if (ram) {
        rear->ram_window = 0.0f;
        rear->power_move = kPowerRam;
        rear->power_move_time = model.power_boost_time;
        const float side = SignOf(RotatedBy(rear->orientation, {1.0f, 0.0f, 0.0f}).Dot(n));
        const float r = ClampValue(SpeedOverLimit(approach, model.rear_collision_max_speed_mph), 0.15f, 2.0f);
        const float s = std::fmin(r, 1.0f);
        const float spin = model.rear_collision_max_spin * s * side * kDegreesToRadians;
        front->angular_velocity += rear->surface_normal * spin;
        front->angular_momentum = AngularMomentumFor(*front, front->angular_velocity);
        front->control_loss_time = std::fmax(front->control_loss_time, model.rear_collision_max_control_loss_time * s);
        bonus = std::fmax(r, 0.5f);
    }

    // Damage from the closing speed; meeting nose to nose hurts up to three
    // times as much.
    float x = ClampValue(SpeedOverLimit(approach, model.fatal_impact_speed_mph), 0.01f, 5.0f);
    const float noses = fa.Dot(fb);
    if (noses < 0.0f) {
        x *= 1.0f - 2.0f * noses;
    }
    float amountA = x;
    float amountB = x;
    if (ram) {
        const float w = ClampValue((rear->weight_stat - 0.95f) * 6.666665f, 0.0f, 1.0f);
        const float frontAmount = (x + bonus) * (0.5f + w);
        const float rearAmount = std::fmin(x * 0.25f, 0.5f);
        amountA = front == &a ? frontAmount : rearAmount;
        amountB = front == &b ? frontAmount : rearAmount;
    }
    a.AddDamage(amountA);
    b.AddDamage(amountB);

    // A blade the ram destroyed is thrown clear.
    if (ram && front->damage == 1.0f) {
        ApplyImpulse(*front, n * (2.0f * j));
    }

    RecordBladeCollision(b, a);
    RecordBladeCollision(a, b);
}

void qcBladeSim::AddDamage(float amount)
{
    if (!prediction && GetRaceModeByte(track, 0)) {
        return;  // a launch mode without countdown: server blades are spared
    }
    if (GetDefaultSwitchSet().Contains(kSwitchNoDamage) || IsServerPlayerFinished(player)) {
        return;
    }
    if (std::isnan(amount)) {
        return;
    }
    // fmax/fmin take a product that is not a number as no armour.
    const float resist = std::fmin(std::fmax(PhysicsModel->armour * armour_stat, 0.0f), 0.85f);
    damage = std::fmin(std::fmax(damage + (1.0f - resist) * amount, 0.0f), 1.0f);
    hit_severity += amount;
}
