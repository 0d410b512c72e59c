// The blade proxy's events: contacts (sparks, flakes, dust, splash, impact
// sounds, chatter) and the explosion sequence (cloud, debris, elimination).
#include "blades/BladeEventLinks.h"
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/items/qiCameraItem.h"
#include "cameras/items/qsCameraContext.h"
#include "core/random/FcRandom.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FiParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "services/sound/FiSoundDevice.h"
#include "track/effects/qcDamageIncrementExplosion.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/qcClientTrack.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr u32 kTiers = 3;
constexpr u32 kSurfaces = 7;
constexpr const char* kTierPrefix[kTiers] = {"slow_", "", "fast_"};
constexpr const char* kSurfaceName[kSurfaces] = {"blade", "stone", "water", "dust", "force_field", "stone", "metal"};
constexpr float kSideTime = 0.15f;
constexpr float kFlakesTime = 0.4f;
constexpr float kDustTime = 0.15f;
constexpr float kImpactScale = 2.25f;  // normal speed to mph
constexpr float kNearCamera = 1000.0f;
constexpr u32 kExplosionBit = 8;
constexpr u32 kPreExplosionBit = 16;

u32 s_impactSounds[kTiers * kSurfaces];
bool s_impactSoundsFilled = false;

// A frame whose third row is n.
FcMatrix3x3 MakeFrameFromNormal(const FcVector& n)
{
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
    if (len > 0.0f) {
        a *= 1.0f / len;
    }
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
                id = kNoSound;
                continue;
            }
            FcString name("impact_");
            name += kTierPrefix[tier];
            name += kSurfaceName[surface];
            id = device->FindSound("audio/effects", name);
        }
    }
    s_impactSoundsFilled = device != nullptr;
}

u32 qcBladeProxy::ImpactTier(float impactSpeed)
{
    return impactSpeed < 50.0f ? 0 : impactSpeed < 200.0f ? 1 : 2;
}

u32 qcBladeProxy::GetImpactSound(u32 tier, u32 surface)
{
    FillImpactSounds();
    const u32 index = tier * kSurfaces + surface;
    return index < kTiers * kSurfaces ? s_impactSounds[index] : kNoSound;
}

void qcBladeProxy::PlayImpactSound(float impactSpeed, u8 type, const FcVector& position)
{
    const s32 read = static_cast<s8>(static_cast<u8>(type + 1));
    const u32 surface = read < 0 || read > 6 ? 5u : static_cast<u32>(read);
    FiSoundDevice* device = GetSoundDevice();
    const u32 id = GetImpactSound(ImpactTier(impactSpeed), surface);
    if (device != nullptr && id != kNoSound) {
        device->Play3DSound(id, position);
    }
}

void qcBladeProxy::UpdateContacts(float dt)
{
    for (float* timer : {&left_impact.timer, &right_impact.timer, &left_impact.flakes_timer,
                         &right_impact.flakes_timer, &dust_boost}) {
        if (*timer > 0.0f) {
            *timer -= dt;
        }
    }
    water_splash = false;
    const qsBladeCollisionStateContainer& block = display_state.collisions;
    // The count comes with the server's state: never past what the block holds.
    const u32 count = std::min<u32>(block.count, qsBladeCollisionStateContainer::kCapacity);
    force_field_contacts = 0;
    FcVector ffPosition{}, ffNormal{};
    const float speed = display_state.velocity.Length();
    for (u32 i = 0; i < count; ++i) {
        const qsBladeCollisionState& c = block.collisions[i];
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
        sImpactSide& side = c.delta.x >= 0.0f ? right_impact : left_impact;
        side.timer = kSideTime;
        side.flakes_timer = kFlakesTime;
        side.offset = c.delta;
        side.frame = MakeFrameFromNormal(n);
        side.kind = c.type == 3 ? 3 : 4;
        if (side.flakes != nullptr) {
            const float s = std::clamp(speed / 300.0f, 0.0f, 1.0f);
            // A standing blade has no direction: its part is 0.
            const float along = speed > 0.0f ? (display_state.velocity * (1.0f / speed)).Dot(n) : 0.0f;
            const float v = along * (0.9f * s + 0.1f) * 0.04f + 0.1f * s + 0.03f;
            if (side.flakes->GetRenderable() != nullptr) {
                if (auto* look = CastObject<FsCornflakeSettings>(side.flakes->GetRenderable()->GetSettings())) {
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
                    look->scale.value0 = look->scale.value1 = look->scale.value2 = look->scale.value3 = v;
                    look->rotation_speed = 38.0f * s + 2.0f;
                }
            }
            FcEmitter* emitter = side.flakes->GetEmitter();
            if (emitter != nullptr && emitter->p_settings != nullptr) {
                emitter->p_settings->emission_rate = v * 110.0f + 10.0f;
                emitter->p_settings->speed_initial = 25.0f * s + 5.0f;
                emitter->p_settings->speed_variance = emitter->p_settings->speed_initial * 0.5f;
            }
        }
        if (c.type == 3) {
            FcVector turned;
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
    }
    if (count > 0) {
        const qsBladeCollisionState& last = block.collisions[count - 1];
        const float impact = std::fabs(last.normal.Dot(last.velocity)) * kImpactScale;
        const u32 tier = ImpactTier(impact);
        const sProxyEventLinks& links = ProxyEventLinks();
        if (links.request_chatter != nullptr) {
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
    u32 f = display_state.flags.bits;
    if (ProxySessionView().playing_recording) {
        f &= ~(kExplosionBit | kPreExplosionBit);
    }
    const bool bit3 = (f & kExplosionBit) != 0;
    const bool bit4 = (f & kPreExplosionBit) != 0;
    if (!exploded && bit3) {
        exploded = true;
        Explode();
    } else if (exploded && !bit3) {
        exploded = false;
        EndExplosion();
    }
    if (!pre_exploding && bit4) {
        pre_explosion_time = 0.0f;
        explosion_time = 0.0f;
        pre_exploding = true;
    } else if (pre_exploding && !bit4) {
        pre_exploding = false;
    }
    if (pre_exploding || exploded) {
        UpdateExplosionEffects();
        pre_explosion_time += dt;
        if (exploded) {
            explosion_time += dt;
        }
    }
}

void qcBladeProxy::UpdateExplosionEffects()
{
    constexpr u32 kFlame = 2, kSmoke = 4;
    explosion_flags = (explosion_flags & ~kFlame) | (pre_explosion_time > 0.3f && !exploded ? kFlame : 0u);
    if (exploded && explosion_time < 1.0f) {
        fade_pulse = 2.0f;
    }
    explosion_flags =
        (explosion_flags & ~kSmoke) | (pre_exploding || (exploded && explosion_time < 1.0f) ? kSmoke : 0u);
}

void qcBladeProxy::Explode()
{
    const FcVector& p = display_state.position;
    FcVector camera;
    if (DirectorCameraPosition(camera) && (camera - p).ApproxLength() >= kNearCamera) {
        return;
    }
    FiSceneNode* trackScene = p_track != nullptr ? p_track->p_scene : nullptr;
    if (trackScene == nullptr) {
        return;
    }
    if (qcExplosionCloud* cloud = qcExplosionCloud::Acquire()) {
        const FcVector at = p_avatar != nullptr ? p_avatar->transform.translation : p;
        cloud->Start(at, display_state.velocity, trackScene);
    }
    qcDebrisProxy* pieces[qcDebrisProxy::kKinds];
    for (u32 kind = 0; kind < qcDebrisProxy::kKinds; ++kind) {
        pieces[kind] = qcDebrisProxy::Acquire(kind);
        if (pieces[kind] == nullptr) {
            return;
        }
    }
    FcRandom* random = FcRandom::Global();
    for (qcDebrisProxy* piece : pieces) {
        float r[4];
        for (float& value : r) {
            value = random->Float(0.0f, 1.0f);
        }
        piece->Launch(p, display_state.orientation, display_state.velocity, r, trackScene);
    }
}

void qcBladeProxy::EndExplosion()
{
    if (ProxyEventLinks().eliminating_race && !ProxySessionView().playing_recording) {
        eliminated = true;
        if (ProxyEventLinks().player_eliminated != nullptr) {
            ProxyEventLinks().player_eliminated(player_index);
        }
    }
    explosion_flags &= ~7u;
    if (explosion_flare_node != nullptr && explosion_flare_node->p_parent != nullptr) {
        FiSceneNode::RemoveChild(explosion_flare_node->p_parent, explosion_flare_node);
    }
    if (damage_explosion != nullptr) {
        damage_explosion->Stop();
    }
}
