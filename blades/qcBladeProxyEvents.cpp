// The blade proxy's events: contacts (sparks, flakes, dust, splash, impact
// sounds, chatter), the emitters of the blade's effects scene, the water
// spray, and the explosion sequence (warning, flare, cloud, debris, the
// cameras around it, elimination).
#include "blades/BladeEventLinks.h"
#include "track/qcEffectsArchive.h"
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/items/qiCameraItem.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/shots/qsShotState.h"
#include "core/objectfile/CheckedObjectLoad.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "core/random/FcRandom.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FiAppearanceSettings.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/FiParticleEmitterItem.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "services/resource/FcResourcePtr.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/physics/qcPhysicsModel.h"
#include "track/effects/qcDamageIncrementExplosion.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/effects/qcForceField.h"
#include "track/effects/qcWaterTrail.h"
#include "track/qcClientTrack.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr u32 kTiers = 3;
constexpr u32 kSurfaces = 7;
// An empty prefix is the normal tier, giving names such as "impact_slow_stone", "impact_water" and
// "impact_fast_metal".
constexpr const char* kTierPrefix[kTiers] = {"slow_", "", "fast_"};
// Indexed by collision type plus one, so the order must match the mapping in PlayImpactSound.
// Entry 5 also serves types outside the table.
constexpr const char* kSurfaceName[kSurfaces] = {"blade", "stone", "water", "dust", "force_field", "stone", "metal"};
constexpr float kSideTime = 0.15f;
constexpr float kFlakesTime = 0.4f;
constexpr float kDustTime = 0.15f;
constexpr float kImpactScale = 2.25f;  // normal speed to mph
constexpr float kNearCamera = 1000.0f;
constexpr u32 kExplosionBit = 8;
constexpr u32 kPreExplosionBit = 16;

// Sound ids in rows of kSurfaces per tier: tier 1, surface 2 is entry 9.
u32 s_impactSounds[kTiers * kSurfaces];
bool s_impactSoundsFilled = false;

constexpr const char* kFlareScene = "graphics/sfx/debris/blade_explosion_flare_scene.fab";
constexpr const char* kSparksFile = "graphics/sfx/sparks.fab";
constexpr const char* kBlueSparksFile = "graphics/sfx/blue_sparks.fab";
constexpr u16 kFlareOptionsSet = 1u << 5;
constexpr u16 kFlareOptionsCleared = 1u << 3;
// Bits of explosion_flags. UpdateExplosionEffects sets them, IsActive reads the flame and smoke
// bits, and EndExplosion clears all three together.
constexpr u32 kFlareBit = 1, kFlameBit = 2, kSmokeBit = 4;
constexpr float kDustRateScale = 15.0f;
constexpr float kDustHeightRange = 1.0f;
constexpr float kDustLowHeight = 4.2f;
constexpr float kDustHighHeight = 5.2f;
constexpr float kDustMaxRate = 20.0f;
constexpr float kDustMinSpeed = 100.0f;
constexpr float kSplashRate = 10.0f;
constexpr float kSplashBurst = 1.0f;

// Shared by all blade proxies. Each proxy copies the flare into its own item, because the start of
// an explosion shifts the copy's keyframe times.
FsLensFlare s_flare;
bool s_flareBuilt = false;
FcResourcePtr s_sparks;
FcResourcePtr s_blueSparks;

// The flare of the explosion scene's first child, else the stand-in.
void BuildSharedFlare()
{
    s_flare = FsLensFlare{};
    // The race's archive holds the scene while it is current; the copy of
    // the flare is all that is kept of it.
    FiSceneNode* scene = qcEffectsArchive::GetCurrent() != nullptr
                             ? qcEffectsArchive::TakeBladeExplosionFlare()
                             : CastObject<FiSceneNode>(LoadOwnedBinaryObjectFile(kFlareScene, FiSceneNode::GetStaticClass()));
    const FcLensFlareItem* found = nullptr;
    if (scene != nullptr && scene->p_first_child != nullptr) {
        // Only the items directly on the first child are searched, and the first lens flare among
        // them wins.
        for (FiSceneItem* item = scene->p_first_child->p_item; item != nullptr && found == nullptr;
             item = item->p_next) {
            found = CastObject<FcLensFlareItem>(item);
        }
    }
    if (found != nullptr) {
        s_flare = found->lens_flare;
        // Clamped, the envelope holds its end values outside its keys instead of repeating the
        // flash.
        s_flare.intensity.wrap_mode = FcEnvelope::kClamp;
        s_flare.options = static_cast<u16>((s_flare.options | kFlareOptionsSet) & ~kFlareOptionsCleared);
    } else {
        s_flare.intensity.AddKeyframe(0.0f, 0.0f);
        s_flare.intensity.changed = false;
        s_flare.nominal_distance = 1200.0f;
        s_flare.options = 1;
        s_flare.streak_intensity = 0;
        s_flare.argb = 0xFFCCC17Fu;
    }
    if (scene != nullptr) {
        // The flare was copied by value above, so the scene can go now; found must not be used
        // after this.
        scene->Destroy();
    }
    s_flareBuilt = true;
}

float FlareSpan(const FcEnvelope& envelope)
{
    // Relies on the keys being in time order. One key gives 0, as does an empty envelope, whose
    // keys must not be indexed.
    const u32 n = envelope.keyframes.count;
    return n > 0 ? envelope.keyframes[n - 1].time - envelope.keyframes[0].time : 0.0f;
}

// A sparks emitter shows the side's kind: blue for a force field. The new
// texture's reference is taken before the old one's goes.
void ShowSparksKind(FcControlledParticleEmitterItem* item, s32 kind)
{
    if (item == nullptr || item->GetRenderable() == nullptr) {
        return;
    }
    FiAppearanceSettings* look = FiAppearanceSettings::From(item->GetRenderable()->GetSettings());
    // Null when the picture could not be loaded; the emitter then keeps the texture it already
    // has.
    FiTextureImage* wanted = qcBladeProxy::GetSparksTexture(kind == 3);
    if (look == nullptr || look->p_texture_matrix == nullptr || wanted == nullptr) {
        return;
    }
    // Asked on every activity query, so the texture is assigned only when the kind has really
    // changed.
    if (look->p_texture_matrix->p_texture.Get() != wanted) {
        look->p_texture_matrix->p_texture = wanted;
    }
}

// A frame whose third row is n.
FcMatrix3x3 MakeFrameFromNormal(const FcVector& n)
{
    // Crossing with the x axis gives a first row at right angles to n, unless n lies along x. The
    // product is then zero and the y axis is used instead.
    FcVector a = n.Cross(FcVector{1, 0, 0});
    auto tiny = [](const FcVector& v) {
        return std::fabs(v.x) < 1e-6f && std::fabs(v.y) < 1e-6f && std::fabs(v.z) < 1e-6f;
    };
    if (tiny(a)) {
        a = n.Cross(FcVector{0, 1, 0});
        if (tiny(a)) {
            a = n.Cross(FcVector{0, 0, 1});
        }
    }
    const float len = a.Length();
    // A zero normal makes every cross product zero. The test avoids dividing by that length, and
    // the frame comes out all zero.
    if (len > 0.0f) {
        a *= 1.0f / len;
    }
    // Perpendicular to both other rows; its length is 1 when n is a unit vector, so callers pass a
    // normalised normal.
    const FcVector b = a.Cross(n);
    FcMatrix3x3 m;
    m.m00 = a.x, m.m01 = a.y, m.m02 = a.z;
    m.m10 = b.x, m.m11 = b.y, m.m12 = b.z;
    m.m20 = n.x, m.m21 = n.y, m.m22 = n.z;
    return m;
}

FcVector Normalised(const FcVector& v)
{
    const float len = v.Length();
    // A zero vector stays zero rather than becoming NaN, which would otherwise spread into the
    // contact frame and the flakes settings.
    return len > 0.0f ? v * (1.0f / len) : FcVector{};
}

// The view position of the director's camera, when there is one.
bool DirectorCameraPosition(FcVector& out)
{
    const qsCameraContext* context = GetDirectorContext();
    if (context == nullptr || context->camera == nullptr) {
        return false;
    }
    FsCameraFrame frame;
    // Asks the camera for its transform under the director's context; out is left untouched on the
    // false return above, so callers must test the result first.
    context->camera->GetViewTransform(frame, context);
    out = frame.position;
    return true;
}
} // namespace

static void FillImpactSounds()
{
    FiSoundDevice* device = GetSoundDevice();
    if (s_impactSoundsFilled) {
        return;
    }
    for (u32 tier = 0; tier < kTiers; ++tier) {
        for (u32 surface = 0; surface < kSurfaces; ++surface) {
            u32& id = s_impactSounds[tier * kSurfaces + surface];
            if (device == nullptr) {
                // Without a sound device the table is filled with kNoSound and not marked as
                // filled, so lookups start working once a device exists.
                id = kNoSound;
                continue;
            }
            FcString name("impact_");
            name += kTierPrefix[tier];
            name += kSurfaceName[surface];
            id = device->FindSound("audio/effects", name);
        }
    }
    // Set only after a pass with a device. From then on the ids are kept, and a name is not looked
    // up again.
    s_impactSoundsFilled = device != nullptr;
}

u32 qcBladeProxy::ImpactTier(float impactSpeed)
{
    // The limits belong to the faster tier: 49.9 is slow, 50 is normal and 200 is fast.
    return impactSpeed < 50.0f ? 0 : impactSpeed < 200.0f ? 1 : 2;
}

u32 qcBladeProxy::GetImpactSound(u32 tier, u32 surface)
{
    FillImpactSounds();
    // The bound below is on the combined index, so surface itself has to be below kSurfaces;
    // PlayImpactSound ensures that before calling.
    const u32 index = tier * kSurfaces + surface;
    return index < kTiers * kSurfaces ? s_impactSounds[index] : kNoSound;
}

void qcBladeProxy::PlayImpactSound(float impactSpeed, u8 type, const FcVector& position)
{
    // The sum wraps in eight bits: type 255 becomes 0, the "blade" entry, while type 3 becomes 4,
    // "force_field". The signed reading turns sums of 128 and more negative.
    const s32 read = static_cast<s8>(static_cast<u8>(type + 1));
    // Anything outside 0 to 6 falls back to entry 5, "stone". Type 6, for example, gives 7 and is
    // played as stone.
    const u32 surface = read < 0 || read > 6 ? 5u : static_cast<u32>(read);
    FiSoundDevice* device = GetSoundDevice();
    const u32 id = GetImpactSound(ImpactTier(impactSpeed), surface);
    if (device != nullptr && id != kNoSound) {
        device->Play3DSound(id, position);
    }
}

void qcBladeProxy::UpdateContacts(float dt)
{
    // Timers run down before this frame's contacts are read, so a new contact starts with its full
    // time. They may end slightly below zero, which is why readers test for greater than zero.
    for (float* timer : {&left_impact.timer, &right_impact.timer, &left_impact.flakes_timer,
                         &right_impact.flakes_timer, &dust_boost}) {
        if (*timer > 0.0f) {
            *timer -= dt;
        }
    }
    // Lives for one update only: the splash emitter makes its burst in a frame where this was set
    // again.
    water_splash = false;
    const qsBladeCollisionStateContainer& block = display_state.collisions;
    // The count comes with the server's state: never past what the block holds.
    const u32 count = std::min<u32>(block.count, qsBladeCollisionStateContainer::kCapacity);
    // Only the count is cleared. The position and normal members keep the values of the last frame
    // that had force field contacts.
    force_field_contacts = 0;
    FcVector ffPosition{}, ffNormal{};
    // Hides the member of the same name: the flakes below scale with the length of the displayed
    // velocity, while IsActive tests the member for dust.
    const float speed = display_state.velocity.Length();
    for (u32 i = 0; i < count; ++i) {
        const qsBladeCollisionState& c = block.collisions[i];
        // Dust and water contacts only start their own effect here; they leave no contact record
        // and make no sparks or flakes.
        if (c.type == 2) {
            dust_boost = kDustTime;
        } else if (c.type == 1) {
            water_splash = true;
        }
        const bool hard = c.type == 0 || c.type == 3 || c.type == 4 || c.type == 5 ||
                          c.type == qsBladeCollisionState::kBladeBladeType;
        if (!hard) {
            continue;
        }
        const FcVector n = Normalised(c.normal);
        // The sign of the sideways offset picks the side, with exactly 0 going right. Several
        // contacts on one side in a frame overwrite each other, so the last one places the effect.
        sImpactSide& side = c.delta.x >= 0.0f ? right_impact : left_impact;
        side.timer = kSideTime;
        side.flakes_timer = kFlakesTime;
        side.offset = c.delta;
        side.frame = MakeFrameFromNormal(n);
        side.kind = c.type == 3 ? 3 : 4;
        if (side.flakes != nullptr) {
            // Speed as a fraction of 300, held within 0 to 1, so faster blades make no larger
            // flakes than one at 300.
            const float s = std::clamp(speed / 300.0f, 0.0f, 1.0f);
            // A standing blade has no direction: its part is 0.
            const float along = speed > 0.0f ? (display_state.velocity * (1.0f / speed)).Dot(n) : 0.0f;
            // Flake size from speed and heading against the normal. At speed 150 (s = 0.5) moving
            // along the surface it is 0.08; at 300 it runs from 0.09 against the normal to 0.17
            // along it. A standing blade gives 0.03, so the size stays positive.
            const float v = along * (0.9f * s + 0.1f) * 0.04f + 0.1f * s + 0.03f;
            if (side.flakes->GetRenderable() != nullptr) {
                if (auto* look = CastObject<FsCornflakeSettings>(side.flakes->GetRenderable()->GetSettings())) {
                    // Black unless a damage marker supplies its colour. A marker is picked at
                    // random for each contact, so flakes can vary along one hull.
                    FcColour colour{0.0f, 0.0f, 0.0f};
                    const u32 points = std::min(damage_point_count, kDamagePoints);
                    if (points > 0) {
                        const auto* marker = CastObject<qcDamageIncrementExplosion>(
                            damage_points[FcRandom::Global()->Int(0, 0xFFFFFFFFu) % points].marker);
                        if (marker != nullptr) {
                            colour = marker->colour;
                        }
                    }
                    look->colour = colour;
                    // The four scale values are set alike, so flakes keep one size through the
                    // whole scale curve.
                    look->scale.value0 = look->scale.value1 = look->scale.value2 = look->scale.value3 = v;
                    look->rotation_speed = 38.0f * s + 2.0f;
                }
            }
            FcEmitter* emitter = side.flakes->GetEmitter();
            if (emitter != nullptr && emitter->p_settings != nullptr) {
                // With v = 0.08 and s = 0.5 this gives a rate of 18.8, a speed of 17.5 and a
                // variance of 8.75.
                emitter->p_settings->emission_rate = v * 110.0f + 10.0f;
                emitter->p_settings->speed_initial = 25.0f * s + 5.0f;
                emitter->p_settings->speed_variance = emitter->p_settings->speed_initial * 0.5f;
            }
        }
        if (c.type == 3) {
            FcVector turned;
            // The contact offset is in the blade's frame; it is turned by the displayed
            // orientation before the blade's position is added, so the sum is of world positions.
            FcQuaternion::RotateVector(turned, c.delta, display_state.orientation);
            ffPosition += display_state.position + turned;
            ffNormal += n;
            ++force_field_contacts;
        }
    }
    if (force_field_contacts > 0) {
        const float inv = 1.0f / static_cast<float>(force_field_contacts);
        force_field_position = ffPosition * inv;
        force_field_normal = ffNormal * inv;
        // The mean normal stays as it is: contacts facing apart give a
        // flatter flash.
        if (force_field != nullptr) {
            // One trigger for the whole frame, at the mean place: contacts at x = 2 and x = 6
            // flash once at x = 4.
            force_field->Trigger(force_field_position, force_field_normal, p_track != nullptr ? p_track->p_scene : nullptr);
        }
    }
    if (count > 0) {
        const qsBladeCollisionState& last = block.collisions[count - 1];
        // Only the part of the velocity along the normal counts, so a scrape is quieter than a
        // head-on hit. The absolute value makes the normal's direction irrelevant. A part of 20
        // gives 45 (slow), 30 gives 67.5 (normal) and 100 gives 225 (fast).
        const float impact = std::fabs(last.normal.Dot(last.velocity)) * kImpactScale;
        const u32 tier = ImpactTier(impact);
        const sProxyEventLinks& links = ProxyEventLinks();
        if (links.request_chatter != nullptr) {
            // Contacts between blades use requests 3 to 5, all others 0 to 2, by the same tiers.
            links.request_chatter(last.type == qsBladeCollisionState::kBladeBladeType ? tier + 3 : tier,
                                  player_index);
        }
        FcVector turned;
        FcQuaternion::RotateVector(turned, last.delta, display_state.orientation);
        PlayImpactSound(impact, last.type, display_state.position + turned);
    }
}

void qcBladeProxy::UpdateExplosionSequence(float dt)
{
    // A working copy: the sequence edits these bits without touching the displayed state.
    u32 f = display_state.flags.bits;
    if (ProxySessionView().playing_recording) {
        // In playback the recorded bits are ignored and the two timers below set them instead.
        // Otherwise the explosion could be started by both.
        f &= ~(kExplosionBit | kPreExplosionBit);
    }
    const float preLength = PhysicsModel != nullptr ? PhysicsModel->pre_explosion_length : 1.0f;
    const float length = PhysicsModel != nullptr ? PhysicsModel->explosion_length : 3.0f;
    // Replays: the director starts the pre-explosion timer ahead of a
    // recorded explosion, and the timers play the warning and the explosion.
    if (pre_explosion_timer >= 0.0f) {
        if (pre_exploding) {
            f |= kPreExplosionBit;
        }
        // This timer is used twice: first as the delay before the warning, then as the warning
        // itself. pre_exploding tells which run it is in.
        pre_explosion_timer -= dt;
        if (pre_explosion_timer < 0.0f) {
            if (!pre_exploding) {
                // The delay has ended: the timer is reloaded for the warning, 1.1 s with the
                // default length, and the bit makes the rising edge further down.
                pre_explosion_timer = preLength + 0.1f;
                f |= kPreExplosionBit;
            } else {
                f &= ~kPreExplosionBit;
                // Zero lets the block below act in this same frame: it subtracts dt, finds the
                // timer negative and starts the explosion at once. Moving that block above this
                // one would leave a frame between warning and explosion.
                explosion_timer = 0.0f;
                pre_explosion_timer = -1.0f;
            }
        }
    }
    if (explosion_timer >= 0.0f) {
        if (exploded) {
            f |= kExplosionBit;
        }
        explosion_timer -= dt;
        if (explosion_timer < 0.0f) {
            if (!exploded) {
                // With the default length the explosion lasts 2.7 s. The next time the timer runs
                // out exploded is true, and the bit is dropped.
                explosion_timer = length - 0.3f;
                f |= kExplosionBit;
            } else {
                f &= ~kExplosionBit;
                explosion_timer = -1.0f;
            }
        }
    }
    const bool bit3 = (f & kExplosionBit) != 0;
    const bool bit4 = (f & kPreExplosionBit) != 0;
    // Live flags and replay timers meet here: only a change against the stored state acts, so
    // Explode and EndExplosion run once per explosion however long the bit stays set.
    if (!exploded && bit3) {
        exploded = true;
        Explode();
    } else if (exploded && !bit3) {
        exploded = false;
        EndExplosion();
    }
    if (!pre_exploding && bit4) {
        // Both clocks restart with the warning. pre_explosion_time then runs on through the
        // explosion, while explosion_time waits for it.
        pre_explosion_time = 0.0f;
        explosion_time = 0.0f;
        pre_exploding = true;
        BeginPreExplosion();
    } else if (pre_exploding && !bit4) {
        pre_exploding = false;
    }
    if (pre_exploding || exploded) {
        // Called before the clocks advance, so the first frame of a warning is judged at time 0.
        // Once both states have ended this is no longer called, so EndExplosion has to clear the
        // flags itself.
        UpdateExplosionEffects();
        pre_explosion_time += dt;
        if (exploded) {
            explosion_time += dt;
        }
    }
}

bool qcBladeProxy::IsLocalHuman() const
{
    const sProxySessionView& session = ProxySessionView();
    // The index is checked against the table's range before it is used; the order of the two tests
    // matters.
    if (player_index >= 8 || !session.human_player[player_index]) {
        return false;
    }
    // A human player index alone is not enough: this very object must be among the session's local
    // proxies.
    for (const qcBladeProxy* local : session.local_proxies) {
        if (local == this) {
            return true;
        }
    }
    return false;
}

void qcBladeProxy::BeginPreExplosion()
{
    if (ProxySessionView().client_state != sProxySessionView::kStateRacing || !IsLocalHuman() ||
        shot_state == nullptr) {
        return;
    }
    // The blade serves as both subject and source of cameras for the shot, so the view rides with
    // it. The usage list belongs to this proxy and persists from one explosion to the next.
    shot_state->StartRandom(kPreExplosionShotList, this, this, this, &shot_usage);
}

void qcBladeProxy::UpdateExplosionEffects()
{
    const FsLensFlare& shared = GetSharedFlare();
    const float preLength = PhysicsModel != nullptr ? PhysicsModel->pre_explosion_length : 1.0f;
    // The flare starts a fifth of its envelope before the warning ends. With a warning of 1 s and
    // an envelope of 2 s it appears after 0.6 s.
    if (pre_explosion_time > preLength - FlareSpan(shared.intensity) * 0.2f) {
        explosion_flags |= kFlareBit;
        // Only an unlinked flare node is added, so this block runs once per flare rather than
        // every frame. The avatar must itself hang in a scene.
        if (explosion_flare_node != nullptr && explosion_flare_node->p_parent == nullptr && p_avatar != nullptr &&
            p_avatar->p_parent != nullptr) {
            FiSceneNode::AddChild(p_avatar, explosion_flare_node);
            if (explosion_flare != nullptr) {
                // The envelope plays from now on the game clock.
                const float now = static_cast<float>(FcFrameClock::Global().game_total) * 0.001f;
                // Starts from the shared envelope each time. Shifting the previous copy again
                // would add the clock twice and push the flash far into the future.
                explosion_flare->lens_flare.intensity = shared.intensity;
                for (u32 i = 0; i < explosion_flare->lens_flare.intensity.keyframes.count; ++i) {
                    // Moves the keys from envelope time to clock time: a key at 0.5 s, started
                    // when the clock reads 12 s, becomes 12.5.
                    explosion_flare->lens_flare.intensity.keyframes[i].time += now;
                }
            }
        }
    } else {
        explosion_flags &= ~kFlareBit;
        if (explosion_flare_node != nullptr && explosion_flare_node->p_parent != nullptr) {
            FiSceneNode::RemoveChild(explosion_flare_node->p_parent, explosion_flare_node);
        }
    }
    // The flame burns from 0.3 s into the warning until the blade explodes, when exploded takes
    // the bit away.
    explosion_flags = (explosion_flags & ~kFlameBit) | (pre_explosion_time > 0.3f && !exploded ? kFlameBit : 0u);
    if (exploded && explosion_time < 1.0f) {
        // Written every frame of the explosion's first second, so the pulse is held at 2 until
        // then and is free to change afterwards.
        fade_pulse = 2.0f;
    }
    // Smoke covers the whole warning and the first second of the explosion.
    explosion_flags =
        (explosion_flags & ~kSmokeBit) | (pre_exploding || (exploded && explosion_time < 1.0f) ? kSmokeBit : 0u);
}

void qcBladeProxy::Explode()
{
    const FcVector& p = display_state.position;
    FcVector camera;
    // Too far from the camera means 1000 or more. With no director camera the distance is unknown
    // and the explosion goes ahead.
    if (DirectorCameraPosition(camera) && (camera - p).ApproxLength() >= kNearCamera) {
        return;
    }
    FiSceneNode* trackScene = p_track != nullptr ? p_track->p_scene : nullptr;
    if (trackScene == nullptr) {
        return;
    }
    // Acquire can come back empty; the explosion then goes on without its cloud.
    if (qcExplosionCloud* cloud = qcExplosionCloud::Acquire()) {
        const FcVector at = p_avatar != nullptr ? p_avatar->transform.translation : p;
        cloud->Start(at, display_state.velocity, trackScene);
    }
    qcDebrisProxy* pieces[qcDebrisProxy::kKinds];
    // All pieces are gathered before any is launched. If one kind is unavailable the method leaves
    // with no debris and no change of camera target, though the cloud has already started.
    for (u32 kind = 0; kind < qcDebrisProxy::kKinds; ++kind) {
        pieces[kind] = qcDebrisProxy::Acquire(kind);
        if (pieces[kind] == nullptr) {
            return;
        }
    }
    // The player's own view (or a replay watching this blade) follows the
    // first piece.
    qcCameraDirector* director = qcCameraDirector::Get();
    // The cast compares addresses as the qiProxy base, the form in which the target is held.
    const bool watched = director != nullptr && ProxySessionView().playing_recording &&
                         director->context.target == static_cast<const qiProxy*>(this);
    if (IsLocalHuman() || watched) {
        qsAISegmentCursor* pieceCursor = pieces[0]->GetTrackPosition();
        // The piece's track cursor is given the blade's segment first, so the update that follows
        // starts from the right stretch of track.
        pieceCursor->p_segment = cursor.p_segment;
        UpdateTrackCursor(*pieceCursor, p);
        if (director != nullptr) {
            // The shot the director's context points to takes precedence; its own one is used only
            // when the context has none.
            qsShotState* shot = director->context.shot_state != nullptr ? director->context.shot_state
                                                                        : &director->shot_state;
            shot->SetTarget(pieces[0]);
        }
    }
    FcRandom* random = FcRandom::Global();
    for (qcDebrisProxy* piece : pieces) {
        float r[4];
        for (float& value : r) {
            // Each piece gets four fresh values from 0 to 1, so pieces launched from the same pose
            // and velocity still fly apart.
            value = random->Float(0.0f, 1.0f);
        }
        piece->Launch(p, display_state.orientation, display_state.velocity, r, trackScene);
    }
}

void qcBladeProxy::EndExplosion()
{
    // Elimination belongs to live play only: a recording shows the same explosion without marking
    // the blade or reporting the player.
    if (ProxyEventLinks().eliminating_race && !ProxySessionView().playing_recording) {
        eliminated = true;
        if (ProxyEventLinks().player_eliminated != nullptr) {
            ProxyEventLinks().player_eliminated(player_index);
        }
    }
    // 7 is the flare, flame and smoke bits together, so the emitters that ask IsActive go quiet on
    // their next query.
    explosion_flags &= ~7u;
    if (explosion_flare_node != nullptr && explosion_flare_node->p_parent != nullptr) {
        // The node is only unlinked, not destroyed, so the next explosion can hang it under the
        // avatar again.
        FiSceneNode::RemoveChild(explosion_flare_node->p_parent, explosion_flare_node);
    }
    if (damage_explosion != nullptr) {
        damage_explosion->Stop();
    }
    const sProxySessionView& session = ProxySessionView();
    if (session.client_state != sProxySessionView::kStateRacing) {
        // Watching: the view goes back to the blade from its debris.
        qcCameraDirector* director = qcCameraDirector::Get();
        // In event-driven mode the director keeps the target it has, so the view is not pulled
        // back to the blade.
        if (director != nullptr && director->mode != qcCameraDirector::kEventDriven) {
            qsShotState* shot = director->context.shot_state != nullptr ? director->context.shot_state
                                                                        : &director->shot_state;
            if (shot->camera != nullptr) {
                shot->SetTarget(this);
            }
        }
    } else if (IsLocalHuman() && shot_state != nullptr) {
        // Ends the shot BeginPreExplosion started for the local player: selection, camera and
        // duration are cleared before Begin, and both targets after it.
        shot_state->list = -1;
        shot_state->shot = -1;
        shot_state->flags = 0;
        shot_state->camera = nullptr;
        shot_state->duration = 0.0f;
        shot_state->Begin(-1, -1);
        shot_state->target = nullptr;
        shot_state->second_target = nullptr;
    }
}

bool qcBladeProxy::IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item)
{
    // Each controlled emitter asks here with its tag. The answer switches it on or off, but
    // several cases also adjust the emitter first, so a query has side effects.
    switch (tagCrc) {
    case kWaterSplashCrc: {
        FcEmitter* emitter = item != nullptr ? item->GetEmitter() : nullptr;
        if (emitter == nullptr || emitter->p_settings == nullptr) {
            return true;
        }
        if (water_splash) {
            // One burst at the ground under the blade.
            if (item->p_node != nullptr) {
                // The displayed height is the distance down to the ground, so its negative in the
                // avatar's frame puts the splash on the surface.
                item->p_node->transform.translation.y = -height;
            }
            emitter->Reset();
            // The rate is raised just for the step below: 10 per second over one second gives
            // about ten particles at once. Reset comes first so the burst does not depend on what
            // the emitter did before.
            emitter->p_settings->emission_rate = kSplashRate;
            emitter->SetActive(true);
            emitter->Step(kSplashBurst);
        }
        // Back to zero, so the emitter can stay active and let its particles live out without
        // making new ones.
        emitter->p_settings->emission_rate = 0.0f;
        return true;
    }
    case kDustCrc: {
        // Dust rises by itself only when the blade is low (under 5.2), over surface 2 and at speed
        // 100 or more. A dust contact overrides all three for 0.15 s.
        const bool on = (height < kDustHighHeight && surface_type == 2 && speed >= kDustMinSpeed) || dust_boost > 0.0f;
        FcEmitter* emitter = item != nullptr ? item->GetEmitter() : nullptr;
        if (on && emitter != nullptr && emitter->p_settings != nullptr) {
            // Full rate below 4.2, then falling in a line: 20 at height 4.2, 12.5 at 4.7 and 5 at
            // 5.2.
            float rate = height < kDustLowHeight
                             ? kDustMaxRate
                             : (1.0f - (height - kDustLowHeight) / kDustHeightRange) * kDustHeightRange * kDustRateScale + 5.0f;
            if (dust_boost > 0.0f) {
                // A fresh contact adds 15, fading to nothing as the boost runs out.
                rate += dust_boost / kDustTime * kDustRateScale;
            }
            // The clamp matters at both ends: low flight plus a boost would pass 20, and a boost
            // high above the ground would go below 0. At height 7 the line gives -22, and the
            // boost lifts it only to -7.
            emitter->p_settings->emission_rate = std::clamp(rate, 0.0f, kDustMaxRate);
        }
        return on;
    }
    case kLeftSparksCrc:
        // The texture is chosen before the answer, so the sparks already have the right colour
        // when they start.
        ShowSparksKind(item, left_impact.kind);
        return left_impact.timer > 0.0f;
    case kRightSparksCrc:
        ShowSparksKind(item, right_impact.kind);
        return right_impact.timer > 0.0f;
    case kLeftFlakesCrc:
    case kRightFlakesCrc: {
        const sImpactSide& side = tagCrc == kLeftFlakesCrc ? left_impact : right_impact;
        FcEmitter* emitter = item != nullptr ? item->GetEmitter() : nullptr;
        // Flakes are placed here directly, which is why GetLocalOffset and GetEmissionFrame answer
        // only for the sparks.
        if (emitter != nullptr && p_avatar != nullptr) {
            // At the contact, turned to its normal.
            const FcTransform& world = p_avatar->GetWorldTransform();
            FcTransform placement = world;
            placement.rotation = side.frame;
            // The offset is a row vector turned by the avatar's world rotation, so the contact
            // point moves with the blade after the hit.
            placement.translation = world.translation + side.offset * world.rotation;
            emitter->current_transform = placement;
        }
        return side.flakes_timer > 0.0f;
    }
    case kExplosionFlameCrc:
        return (explosion_flags & kFlameBit) != 0;
    case kExplosionSmokeCrc:
        return (explosion_flags & kSmokeBit) != 0;
    case kLeftDamageBurstCrc:
    case kRightDamageBurstCrc: {
        // The last burst_length seconds of each run.
        const u32 side = tagCrc == kLeftDamageBurstCrc ? 0 : 1;
        // With a timer of 3 s and a length of 0.8 s the side is quiet for 2.2 s and then burns for
        // 0.8 s. Below the damage limit UpdateDamageBursts sets the length to 0.
        return display_state.damage > 0.7f && burst_length[side] > burst_timer[side];
    }
    default:
        return false;
    }
}

const FcVector* qcBladeProxy::GetLocalOffset(u32 tagCrc)
{
    static const FcVector zero;
    // Returns the address of the side's own record, so a caller that reads it again sees the
    // latest contact. Other tags share one static zero.
    return tagCrc == kLeftSparksCrc ? &left_impact.offset : tagCrc == kRightSparksCrc ? &right_impact.offset : &zero;
}

const FcVector* qcBladeProxy::GetWorldOffset(u32)
{
    static const FcVector zero;
    return &zero;
}

const FcMatrix3x3* qcBladeProxy::GetEmissionFrame(u32 tagCrc)
{
    static const FcMatrix3x3 identity;
    // Same arrangement as the offset: the contact frame for sparks, a shared static matrix for
    // everything else.
    return tagCrc == kLeftSparksCrc ? &left_impact.frame : tagCrc == kRightSparksCrc ? &right_impact.frame : &identity;
}

void qcBladeProxy::StopEffects()
{
    if (water_trail != nullptr) {
        // The effects are stopped, not destroyed; the proxy keeps them for further use until
        // DestroyEventEffects.
        water_trail->Stop();
    }
    if (force_field != nullptr) {
        force_field->Stop();
    }
    if (damage_explosion != nullptr) {
        damage_explosion->Stop();
    }
    ResetControlledEmitters(p_avatar);
    fade_pulse = 0.0f;
}

void qcBladeProxy::UpdateGestureChatter(float dt)
{
    const sProxyEventLinks& links = ProxyEventLinks();
    // Frames without time, such as a pause, make no request; otherwise one goes out on every frame
    // the gesture is displayed.
    if (dt <= 0.0f || display_state.gesture == 0 || links.request_chatter == nullptr) {
        return;
    }
    // Gestures outside 3 to 6 have no line and ask for nothing.
    switch (static_cast<s32>(display_state.gesture)) {
    case 3:
    case 4:
        links.request_chatter(10, player_index);
        break;
    case 5:
        links.request_chatter(9, player_index);
        break;
    case 6:
        links.request_chatter(8, player_index);
        break;
    default:
        break;
    }
}

void qcBladeProxy::UpdateSpray(float dt)
{
    if (water_trail != nullptr) {
        // The last argument tells the trail whether the ground is surface 1; it is called on other
        // surfaces too, so running spray can be brought to an end.
        water_trail->UpdateSpray(contact_point, dt, surface_type == 1);
    }
    if (force_field != nullptr) {
        force_field->Update(dt);
    }
}

void qcBladeProxy::BindEffectsScene(FiSceneNode* scene)
{
    if (scene == nullptr) {
        return;
    }
    effects_node = scene;
    // A scene that already has a parent stays where it is; only a loose one is hung under the
    // avatar.
    if (p_avatar != nullptr && scene->p_parent == nullptr) {
        FiSceneNode::AddChild(p_avatar, scene);
    }
    // From here on the scene's controlled emitters ask this proxy through IsActive and the offset
    // methods.
    AttachEmitterController(scene, this);
    // Depth first; the first flakes emitter of each side is the side's.
    FiSceneNode* stack[64];
    u32 depth = 0;
    // An explicit stack avoids recursion. Only the scene's own subtree is walked, since siblings
    // are pushed for children and not for the root.
    stack[depth++] = scene;
    while (depth > 0) {
        FiSceneNode* node = stack[--depth];
        for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            auto* emitter = CastObject<FcControlledParticleEmitterItem>(item);
            if (emitter == nullptr) {
                continue;
            }
            // The flakes pointers only refer into the scene and are not owned. One already set is
            // kept, so binding a second scene does not replace it.
            if (emitter->GetControlCrc() == kLeftFlakesCrc && left_impact.flakes == nullptr) {
                left_impact.flakes = emitter;
            } else if (emitter->GetControlCrc() == kRightFlakesCrc && right_impact.flakes == nullptr) {
                right_impact.flakes = emitter;
            }
        }
        // The depth test keeps the push inside the 64 slots; children that do not fit are passed
        // over.
        for (FiSceneNode* child = node->p_first_child; child != nullptr && depth < 64; child = child->p_next_sibling) {
            stack[depth++] = child;
        }
    }
}

bool qcBladeProxy::LoadEffectsScene()
{
    FiSceneNode* scene =
        qcEffectsArchive::TakeScene(qcEffectsArchive::kBladeEffectScenes, "particles/player_blade_setup.fab");
    if (scene == nullptr) {
        return false;
    }
    // The proxy holds the scene from here: it goes with the avatar when linked, or through
    // DestroyEventEffects when not.
    BindEffectsScene(scene);
    return true;
}

const FsLensFlare& qcBladeProxy::GetSharedFlare()
{
    // Covers a caller that asks before the first proxy has built the flare.
    if (!s_flareBuilt) {
        BuildSharedFlare();
    }
    return s_flare;
}

FiTextureImage* qcBladeProxy::GetSparksTexture(bool blue)
{
    return CastObject<FiTextureImage>(blue ? s_blueSparks.Get() : s_sparks.Get());
}

void qcBladeProxy::CreateEventEffects()
{
    // Has to run before the new proxy is added to the live count: zero then means the first proxy,
    // which loads what the others share.
    if (GetLiveCount() == 0) {
        BuildSharedFlare();
        // Quietly: a blade without spark pictures keeps the ones its
        // emitters loaded.
        FsObjectLoadReport report;
        s_sparks = CastObject<FiTextureImage>(LoadResource(FiTextureImage::GetStaticClass(), kSparksFile, report));
        s_blueSparks =
            CastObject<FiTextureImage>(LoadResource(FiTextureImage::GetStaticClass(), kBlueSparksFile, report));
    }
    if (explosion_flare != nullptr) {
        // A copy for each proxy, so shifting one blade's keys to the clock leaves the others
        // alone.
        explosion_flare->lens_flare = s_flare;
    }
    water_trail = qcWaterTrail::Create();
    if (water_trail != nullptr) {
        // The trail refers back to its blade, so it must not outlive it; DestroyEventEffects
        // destroys it with the proxy.
        water_trail->proxy = this;
    }
    force_field = qcForceField::Create();
}

void qcBladeProxy::DestroyEventEffects()
{
    // Linked, it goes with the avatar; alone, it is ours.
    if (effects_node != nullptr && effects_node->p_parent == nullptr) {
        effects_node->Destroy();
    }
    effects_node = nullptr;
    if (water_trail != nullptr) {
        water_trail->Destroy();
        water_trail = nullptr;
    }
    // Its destructor unlinks a running flash from the track's scene.
    if (force_field != nullptr) {
        force_field->Destroy();
        force_field = nullptr;
    }
    // Has to run after this proxy has left the live count, so zero means the last one. Only the
    // textures are given up; the flare copy stays until the next first proxy rebuilds it.
    if (GetLiveCount() == 0) {
        s_sparks.Release();
        s_blueSparks.Release();
    }
}
