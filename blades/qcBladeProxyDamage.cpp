/*
 * Turns the displayed damage level into explosions and timed bursts on the hull. TakeDamageMarkers
 * fills damage_points, from which UpdateDamageExplosions picks one at random whenever the band
 * rises above damage_level. UpdateDamageBursts only runs the two side timers; IsActive reads them
 * to switch the burst emitters.
 */
#include "blades/qcBladeProxy.h"

#include "blades/BladeEventLinks.h"
#include "core/random/FcRandom.h"
#include "track/effects/qcDamageIncrementExplosion.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"

namespace {
constexpr float kBandThresholds[5] = {0.0f, 0.5f, 0.7f, 0.9f, 1.0f};
constexpr float kBurstDamage = 0.7f;
} // namespace

s32 qcBladeProxy::DamageBand(float damage)
{
    // Bands are open below and closed above: 0.7 is band 1, 0.71 is band 2. Levels of 0 or less,
    // or above 1, match no band and give 0.
    for (s32 i = 0; i < 4; ++i) {
        if (kBandThresholds[i] < damage && damage <= kBandThresholds[i + 1]) {
            return i;
        }
    }
    return 0;
}

void qcBladeProxy::TakeDamageMarkers(FiSceneNode* scene)
{
    sDamageMarker taken[kDamagePoints];
    const u32 room = kDamagePoints - (damage_point_count < kDamagePoints ? damage_point_count : kDamagePoints);
    const u32 count = ::TakeDamageMarkers(scene, taken, room);
    for (u32 i = 0; i < count; ++i) {
        damage_points[damage_point_count].marker = taken[i].marker;
        damage_points[damage_point_count].parent = taken[i].parent;
        ++damage_point_count;
    }
}

void qcBladeProxy::UpdateDamageExplosions(float dt)
{
    const float damage = display_state.damage;
    const s32 band = DamageBand(damage);
    if (damage == 1.0f) {
        // A destroyed blade keeps throwing explosions.
        if (full_damage_timer < 0.0f) {
            // Pretending the last band was 2 makes band 3 count as a rise again, so the code below
            // fires another explosion.
            damage_level = 2;
            full_damage_timer = FcRandom::Global()->Float(0.4f, 0.7f);
        } else {
            full_damage_timer -= dt;
        }
    }
    if (damage_explosion == nullptr) {
        damage_level = band;
        return;
    }
    const u32 points = damage_point_count < kDamagePoints ? damage_point_count : kDamagePoints;
    if (band > damage_level && points > 0) {
        const sDamagePoint& point = damage_points[FcRandom::Global()->Int(0, 0xFFFFFFFFu) % points];
        damage_explosion->Attach(CastObject<qcDamageIncrementExplosion>(point.marker), point.parent);
        damage_explosion->timer = 0.0f;
        damage_explosion->spark_countdown = -1.0f;
        if (ProxyEventLinks().damage_explosion != nullptr) {
            ProxyEventLinks().damage_explosion(player_index, damage);
        }
    }
    // Runs every frame, not just on a rise, so an explosion already attached keeps playing.
    damage_explosion->Update(dt, display_state.velocity.ApproxLength(), display_state.velocity);
    damage_level = band;
}

void qcBladeProxy::UpdateDamageBursts(float dt)
{
    const float damage = display_state.damage;
    FcRandom* random = FcRandom::Global();
    for (u32 side = 0; side < 2; ++side) {
        burst_timer[side] -= dt;
        if (burst_timer[side] > 0.0f) {
            continue;
        }
        if (damage < kBurstDamage) {
            burst_length[side] = 0.0f;
            burst_timer[side] = 0.2f;
        } else {
            // The longest burst grows from 0.2 s at damage 0.7 to 1.2 s at 1.0. The timer is drawn
            // no shorter than the burst, so the whole burst fits at its end.
            burst_length[side] = random->Float(0.2f, 1.2f - (1.0f - damage) / 0.3f);
            burst_timer[side] = random->Float(burst_length[side], 5.0f * damage + 1.6f);
        }
    }
}
