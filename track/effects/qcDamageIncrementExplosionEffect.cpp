/*
 * Runs a small explosion from a single timer: negative is idle, exactly 0 is the start, and Update
 * counts it up to kLifetime. Load fetches the scene and sounds, Attach places the node, Update
 * links the scene and plays the sounds at the start, and Stop ends it early. The emitters are not
 * switched from Update. They ask IsActive, which compares the timer with the shared constants and
 * also writes the smoke rate and flake colour, so Update must have stored the timer and speed
 * before.
 */
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/qcEffectsArchive.h"

#include "core/maths/FcMatrix3x3.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/random/FcRandom.h"
#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "services/sound/Fi3DSound.h"
#include "services/sound/FiSoundDevice.h"
#include "track/effects/qcDamageIncrementExplosion.h"
#include "track/effects/qcMiniExplosionConstants.h"

FC_DEFINE_CLASS(qcDamageIncrementExplosionEffect, FiSceneNode, GetGameModule)
{
    FC_FIELD(colour);
}

namespace {
const FcVector s_zero{};

// Visits root's own items and everything below it, but not root's siblings. The next link is read
// after f returns, so f must not unlink or destroy the item it is given.
template <typename F>
void ForEachControlledItem(FiSceneNode* node, F&& f)
{
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (auto* controlled = CastObject<FcControlledParticleEmitterItem>(item)) {
            f(controlled);
        }
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        ForEachControlledItem(child, f);
    }
}

// Both ends count as inside, so a window whose start equals its end is still open at that one
// instant.
bool InWindow(float t, float start, float end)
{
    return start <= t && t <= end;
}
} // namespace

void AttachEmitterController(FiSceneNode* root, FiEmitterController* controller)
{
    if (root == nullptr) {
        return;
    }
    ForEachControlledItem(root, [controller](FcControlledParticleEmitterItem* item) {
        // The CRC of the item's tag is the key that IsActive switches on, so a scene whose tags
        // hash to other values stays silent.
        item->SetController(controller, CrcOfName(item->control_tag.GetChars()));
    });
}

void ResetControlledEmitters(FiSceneNode* root)
{
    if (root == nullptr) {
        return;
    }
    ForEachControlledItem(root, [](FcControlledParticleEmitterItem* item) {
        if (item->GetEmitter() != nullptr) {
            item->GetEmitter()->Reset();
        }
    });
}

qcDamageIncrementExplosionEffect::~qcDamageIncrementExplosionEffect()
{
    // A linked scene goes with the node's children.
    if (scene != nullptr && scene->p_parent == nullptr) {
        scene->Destroy();
    }
    scene = nullptr;
    if (main_sound != nullptr) {
        main_sound->Destroy();
        main_sound = nullptr;
    }
    if (additional_sound != nullptr) {
        additional_sound->Destroy();
        additional_sound = nullptr;
    }
}

void qcDamageIncrementExplosionEffect::Load()
{
    // Each piece is fetched only while it is null, so a second Load keeps what is there and fills
    // in what was missing, such as the sounds when no device existed the first time.
    if (scene == nullptr) {
        scene = qcEffectsArchive::TakeScene(qcEffectsArchive::kMiniBladeExplosionScenes,
                                            "particles/mini_explosion_scene.fab");
        AttachEmitterController(scene, this);
    }
    FiSoundDevice* device = GetSoundDevice();
    if (device != nullptr) {
        const FcVector zero{};
        if (main_sound == nullptr) {
            main_sound = device->Create3DSound(device->FindSound("audio/effects", "mini_explosion"), zero, zero);
        }
        if (additional_sound == nullptr) {
            additional_sound =
                device->Create3DSound(device->FindSound("audio/effects", "mini_explosion_additional"), zero, zero);
        }
    }
}

void qcDamageIncrementExplosionEffect::Attach(const qcDamageIncrementExplosion* marker, FiSceneNode* parent)
{
    if (marker == nullptr || parent == nullptr) {
        return;
    }
    // This is the marker's local transform, so it gives the right place only under the node that
    // held the marker, which sDamageMarker keeps as parent.
    transform = marker->transform;
    if (p_parent != nullptr) {
        FiSceneNode::RemoveChild(p_parent, this);
    }
    FiSceneNode::AddChild(parent, this);
    colour = marker->colour;
}

void qcDamageIncrementExplosionEffect::Update(float dt, float bladeSpeed, const FcVector& velocity)
{
    // The idle state: sounds stay where they were and the spark countdown stands still.
    if (timer < 0.0f) {
        return;
    }
    // The sounds are moved before the start below plays them, so they begin at the effect's place
    // and not at the origin where Load created them.
    for (Fi3DSound* sound : {main_sound, additional_sound}) {
        if (sound != nullptr) {
            sound->SetPosition(world_transform.translation);
            sound->SetVelocity(velocity);
        }
    }
    if (timer == 0.0f) {
        if (scene != nullptr && scene->p_parent == nullptr) {
            FiSceneNode::AddChild(this, scene);
        }
        if (main_sound != nullptr) {
            main_sound->Play();
        }
    }
    timer += dt;
    if (timer > kLifetime) {
        // Back to idle, for example when 9.99 plus a step of 0.02 passes 10. Only the link to the
        // scene is cut; the scene stays owned here for the next start.
        timer = -1.0f;
        if (scene != nullptr && scene->p_parent != nullptr) {
            FiSceneNode::RemoveChild(scene->p_parent, scene);
        }
    }
    // Kept for IsActive, which is asked by the emitters and gets no speed of its own.
    speed = bladeSpeed;
    spark_countdown -= dt;
    // Starts a new spark cycle. Sparks show while the countdown is at or below spark_burst: with a
    // countdown of 0.5 and a burst of 0.2 there are 0.3 seconds of pause, then 0.2 of sparks, then
    // new values are drawn.
    if (spark_countdown < 0.0f) {
        const qcMiniExplosionConstants* k = qcMiniExplosionConstants::Shared();
        FcRandom* random = FcRandom::Global();
        spark_countdown = random->Float(k->sparks_burst_max, k->sparks_burst_max_interval);
        spark_burst = random->Float(k->sparks_burst_min, k->sparks_burst_max);
    }
}

void qcDamageIncrementExplosionEffect::Stop()
{
    timer = -1.0f;
    if (scene != nullptr && scene->p_parent != nullptr) {
        FiSceneNode::RemoveChild(scene->p_parent, scene);
    }
    // Works on the unlinked scene as well, and accepts null when Load found no scene.
    ResetControlledEmitters(scene);
}

float qcDamageIncrementExplosionEffect::SmokeRate(float t, float bladeSpeed)
{
    const qcMiniExplosionConstants* k = qcMiniExplosionConstants::Shared();
    float rate = k->smoke_emission_rate.Evaluate(t);
    // Below the drop velocity the rate falls in proportion to speed, but not under min_emission.
    // With a drop velocity of 100 and a minimum of 0.4, speed 60 gives a factor of 0.6 and speed
    // 25 gives 0.4. The second test keeps zero out of the division.
    if (k->emission_speed_drop_velocity > bladeSpeed && k->emission_speed_drop_velocity > 0.0f) {
        const float factor = bladeSpeed / k->emission_speed_drop_velocity;
        rate *= factor > k->min_emission ? factor : k->min_emission;
    }
    return rate;
}

bool qcDamageIncrementExplosionEffect::IsActive(u32 tagCrc, FcControlledParticleEmitterItem* item)
{
    const qcMiniExplosionConstants* k = qcMiniExplosionConstants::Shared();
    const float t = timer;
    switch (tagCrc) {
    case kFlameCrc:
        return InWindow(t, k->fire_start, k->fire_end);
    case kSmokeCrc:
        if (!InWindow(t, k->smoke1_start, k->smoke1_end)) {
            return false;
        }
        // The rate is refreshed at each query because it follows both the timer and the blade's
        // speed. Without an emitter to write to, the smoke still counts as active.
        if (item != nullptr && item->GetEmitter() != nullptr && item->GetEmitter()->p_settings != nullptr) {
            item->GetEmitter()->p_settings->emission_rate = SmokeRate(t, speed);
        }
        return true;
    case kPaintFlakesCrc:
        if (!InWindow(t, k->paint_cornflakes_start, k->paint_cornflakes_end)) {
            return false;
        }
        // The colour is written at each query, so the flakes follow the marker of the latest
        // Attach without the scene being loaded again.
        if (item != nullptr && item->GetRenderable() != nullptr) {
            if (auto* flakes = CastObject<FsCornflakeSettings>(item->GetRenderable()->GetSettings())) {
                flakes->colour = colour;
            }
        }
        return true;
    case kBlackFlakesCrc:
        return InWindow(t, k->black_cornflakes_start, k->black_cornflakes_end);
    case kSparksCrc:
        return InWindow(t, k->sparks_start, k->sparks_end) && spark_burst >= spark_countdown;
    case kClodsCrc:
        return InWindow(t, k->clods_start, k->clods_end);
    default:
        return false;
    }
}

const FcVector* qcDamageIncrementExplosionEffect::GetLocalOffset(u32)
{
    return &s_zero;
}

const FcVector* qcDamageIncrementExplosionEffect::GetWorldOffset(u32)
{
    return &s_zero;
}

const FcMatrix3x3* qcDamageIncrementExplosionEffect::GetEmissionFrame(u32)
{
    // Static because the caller receives a pointer that must outlive the call.
    static const FcMatrix3x3 s_identity{};
    return &s_identity;
}
