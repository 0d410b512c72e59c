/*
 * Drives a particle emitter from how far its node moved since the last update. Update turns that
 * distance into a starting age and a colour, then moves and steps the emitter. SetEnabled changes
 * trail_mode, and a restart waits for the next Update that has an emitter.
 */
#include "track/engine/qcEngineTrailItem.h"

#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiParticleRenderable.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsTrailSettings.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FiSceneNode.h"

namespace {

FcVector NodePosition(const FiSceneItem& item)
{
    const FcTransform* world = item.GetTransform();
    return world != nullptr ? world->translation : FcVector{};
}

void SetCurve(FcCurve& curve, float value)
{
    // Four equal values keep the colour constant along the curve.
    curve.value0 = value;
    curve.value1 = value;
    curve.value2 = value;
    curve.value3 = value;
}

} // namespace

FC_DEFINE_CLASS(qcEngineTrailItem, FiParticleEmitterItem, GetGameModule) {}

qcEngineTrailItem::qcEngineTrailItem()
{
    // The class registers no fields of its own, so the channel name is fixed here.
    damage.crc = CrcOfName("damage");
}

float qcEngineTrailItem::StartingAgeFraction(float moved, float dt)
{
    // With dt at 0 one of these two returns is taken, so the division below is not reached.
    if (moved <= dt) {
        return 1.0f;
    }
    if (moved >= 20.0f * dt) {
        return 0.0f;
    }
    // With dt 0.05 the range is 0.05 to 1 unit; moving 0.525 gives 1 - 0.475 / 0.95 = 0.5.
    return 1.0f - (moved - dt) / (20.0f * dt - dt);
}

FcVector qcEngineTrailItem::TrailColour(float moved, float dt, float damageLevel)
{
    // q is the speed over 2000: at 200 units a second q is 0.1, giving an undamaged 0.648, 0.6885,
    // 0.91.
    const float q = 0.1f / (dt * 200.0f) * moved;
    const float keep = 1.0f - damageLevel;
    return {(1.0f - q) * 0.72f * keep, (1.0f - q) * 0.765f * keep, (0.9f + 0.1f * q) * keep};
}

void qcEngineTrailItem::Update(FsSceneUpdateContext* context, float dt)
{
    if (context != nullptr && context->p_channels != nullptr) {
        damage.value = context->p_channels->GetChannelValue(damage.crc);
    }
    const FcVector position = NodePosition(*this);
    if (p_emitter != nullptr) {
        // A restart does not measure movement, as previous_position may date from before a cut and
        // the jump would read as speed.
        if (trail_mode == kRestart) {
            p_emitter->SetActive(true);
            p_emitter->pre_age = 1.0f;
            trail_mode = kRunning;
        } else {
            const float moved = (position - previous_position).ApproxLength();
            p_emitter->pre_age = StartingAgeFraction(moved, dt);
            // The colour step divides by the step: a paused frame keeps the
            // colours it had.
            FsTrailSettings* settings =
                p_renderable != nullptr ? CastObject<FsTrailSettings>(p_renderable->GetSettings()) : nullptr;
            if (settings != nullptr && dt > 0.0f) {
                const FcVector colour = TrailColour(moved, dt, damage.value);
                SetCurve(settings->red, colour.x);
                SetCurve(settings->green, colour.y);
                SetCurve(settings->blue, colour.z);
            }
        }
    }
    // Recorded in every mode, even without an emitter, so the next distance covers one update.
    previous_position = position;
    if (p_emitter != nullptr) {
        // Placed before the step, so the step runs with this update's position and velocity.
        MoveEmitterTransform();
        MoveEmitterVelocity();
        p_emitter->Step(dt);
    }
}

void qcEngineTrailItem::SetEnabled(bool enabled)
{
    if (enabled) {
        trail_mode = kRestart;
        return;
    }
    trail_mode = kOff;
    if (p_emitter != nullptr) {
        p_emitter->Reset();
        p_emitter->SetActive(false);
    }
}

void qcEngineTrailItem::SetEnabledUnder(FiSceneNode* root, bool enabled)
{
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            if (qcEngineTrailItem* trail = CastObject<qcEngineTrailItem>(item)) {
                trail->SetEnabled(enabled);
            }
        }
    }
}
