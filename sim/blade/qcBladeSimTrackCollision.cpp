// A blade against the track's triangles: each contact of the step's sweep
// is answered at the next of the step's sub-intervals, and the rest of the
// step is swept again from there with the bounced velocity.
#include "sim/blade/qcBladeSim.h"

#include "sim/blade/BladeMaths.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/collision/CollisionMaths.h"
#include "sim/collision/qsSweepHit.h"
#include "sim/physics/qcPhysicsModel.h"
#include "sim/track/qcCommonTrack.h"

#include <cmath>

namespace {

constexpr u32 kSubIntervals = 15;
// Below this in |cos| between a surface's normal and the track's up the
// surface is a wall.
constexpr float kWallCosine = 0.45f;
constexpr float kCeilingCosine = -0.5f;
constexpr float kWallPush = 0.4f;
constexpr s32 kSurfaceWallContact = 3;
constexpr u32 kStripCharacter = 3;

u8 RecordedSurfaceType(s32 surface)
{
    return surface >= 0 && surface <= 5 ? static_cast<u8>(surface) : 4u;
}

// Damage of this contact for an AI pilot: character 3 driven by the AI
// scrapes through a strip track's narrow walls lightly.
float LimitStripDamage(const qcBladeSim& blade, float amount)
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    if (GetPlayerControlMethod(blade.player) != 0 && GetPlayerCharacter(blade.player) == kStripCharacter &&
        common != nullptr && common->strip_track) {
        return std::fmin(amount, 0.1f);
    }
    return amount;
}

// The response to contact c with the blade where the hit happened: bounce
// off the surface, and against a wall the alignment or the impact, the
// damage and the record. Returns the sweep velocity for the rest of the step.
FcVector RespondToContact(qcBladeSim& blade, const qsTrackContact& c)
{
    const qcPhysicsModel& model = *PhysicsModel;
    const FcVector& up = blade.surface_normal;

    // The hit point's velocity; the turning only counts where it drives the
    // point into the surface.
    const FcVector r = c.point - blade.position;
    FcVector u = blade.velocity;
    const FcVector turning = blade.angular_velocity.Cross(r);
    if (turning.Dot(c.normal) < 0.0f) {
        u += turning;
    }

    // Bounce: the speed into the surface goes, and a little comes back.
    const FcVector un = c.normal * u.Dot(c.normal);
    const float into = un.Length();
    const FcVector d = into < kCollisionEpsilon ? c.normal : un * (1.0f / into);
    const float bounce = std::fmax(model.min_bounce_speed, model.bounce_speed_scale * into);
    const FcVector sweep = blade.velocity - un - d * bounce;
    // Except under a ceiling, the blade keeps no speed along the track's up:
    // the hover spring deals with height.
    blade.velocity = c.normal.Dot(up) > kCeilingCosine ? WithoutComponent(sweep, up) : sweep;
    blade.linear_momentum = blade.velocity * blade.mass;

    blade.wall_contact = c.surface_type == kSurfaceWallContact;
    if (std::fabs(c.normal.Dot(up)) >= kWallCosine) {
        return sweep;  // floor or ceiling
    }

    // A wall, seen in the track's ground plane.
    const FcVector wn = NormalisedUnlessSmall(WithoutComponent(c.normal, up));
    const FcVector ut = WithoutComponent(u, up);
    const FcVector h = NormalisedUnlessSmall(ut);
    const float s = -ut.Dot(wn);
    const FcVector side = RotatedBy(blade.orientation, {1.0f, 0.0f, 0.0f});

    float amount = 0.0f;
    bool headOn = false;
    if (std::fabs(h.Dot(wn)) < std::cos(model.glancing_impact_threshold_angle * kDegreesToRadians)) {
        // Glancing: a touch on the front half turns the blade along the wall.
        if (RotatedBy(blade.orientation, {0.0f, 0.0f, 1.0f}).Dot(r) > 0.0f) {
            blade.wall_contact_time = model.wall_align_time;
            blade.wall_direction = wn.Cross(up);
            blade.wall_side = SignOf(side.Dot(r));
        }
        amount = std::fmax(0.0f, SafeQuotient(kWorldSpeedToMph * s, model.fatal_glancing_impact_speed_mph));
    } else {
        // Head-on: thrown back and spun, control lost for a moment.
        headOn = true;
        const float f = std::fmax(SpeedOverLimit(s, model.fatal_impact_speed_mph), 0.0f);
        amount = f * f;
        blade.control_loss_time = std::fmax(blade.control_loss_time, 0.1f * std::fmin(f, 3.0f));
        blade.velocity += wn * (s * kWallPush);
        blade.linear_momentum = blade.velocity * blade.mass;
        const float spin = model.rear_collision_max_spin *
                           ClampValue(SpeedOverLimit(s, model.rear_collision_max_speed_mph), 0.0f, 0.5f) *
                           SignOf(side.Dot(r)) * kDegreesToRadians;
        blade.angular_velocity += up * spin;
        blade.angular_momentum = AngularMomentumFor(blade, blade.angular_velocity);
    }

    amount = LimitStripDamage(blade, amount);
    if (amount != 0.0f) {
        if (blade.wall_contact && headOn) {
            amount *= 0.5f;
        }
        blade.AddDamage(amount);
    }
    qsBladeCollisionState record;
    record.delta = ToBodyAxes(blade.orientation, r);
    record.normal = c.normal;
    record.velocity = blade.velocity;
    record.type = RecordedSurfaceType(c.surface_type);
    blade.pending_collision.Add(record);
    return sweep;
}

}  // namespace

void qcBladeSim::CollideWithTriangles(const qsTrackContact& contact, const FsTriangle* triangles, u32 count, float dt,
                                      const qcTriangleGrid* grid)
{
    pending_collision.Clear();
    qsTrackContact c = contact;
    FcVector sweep = velocity;
    const float steps = static_cast<float>(kSubIntervals);
    // Each contact is answered one sub-interval further on than the last (the
    // first at the first, whatever its fraction), so the loop ends after at
    // most one pass per sub-interval.
    for (u32 reached = 0; c.HasContact() && reached < kSubIntervals; ++reached) {
        const u32 k = reached + 1;
        AdvanceFromPreviousPoseWith(sweep, static_cast<float>(k - reached) * dt / steps);
        sweep = RespondToContact(*this, c);

        // The rest of the step with the bounced velocity, and the first
        // contact along it.
        previous_position = position;
        previous_orientation = orientation;
        AdvanceFromPreviousPoseWith(sweep, static_cast<float>(kSubIntervals - k) * dt / steps);
        FsRay rays[kHullPoints];
        const u32 rayCount = BuildSweepRays(rays, kHullPoints);
        qsSweepHit hit;
        if (CastSweepRays(rays, rayCount, triangles, count, hit, grid)) {
            c.t = hit.t;
            c.point = rays[hit.ray].PointAt(hit.t);
            c.normal = triangles[hit.triangle].plane.n;
        } else {
            c.t = qsTrackContact::kNoContact;
        }
    }
}
