/*
 * Drives a particle emitter from two channels, one for skidding and one for slipstream. Each
 * update resolves the channels, turns them into one amount and sets the emitter's activity and
 * pre_age from it, then moves and steps the emitter. Hiding skips only the channel part, so a
 * hidden item's emitter is still moved and stepped while inactive.
 */
#include "track/effects/qcSpeedTrailItem.h"

#include "core/maths/LookupTables.h"
#include "core/text/CrcOfName.h"
#include "core/time/FcFrameClock.h"
#include "graphics/particles/FcEmitter.h"
#include "scene/nodes/FiSceneNode.h"
#include "track/effects/FcDiscardedFloatField.h"

FC_DEFINE_CLASS(qcSpeedTrailItem, FiParticleEmitterItem, GetGameModule)
{
    FC_FIELD_AS(threshold_start, FcDiscardedFloatField);
    FC_FIELD_AS(threshold_end, FcDiscardedFloatField);
}

namespace {
const FcTransform s_identity{};

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

qcSpeedTrailItem::qcSpeedTrailItem()
{
    skid_channel.crc = CrcOfName("skid");
    slipstream_channel.crc = CrcOfName("slipstream");
}

qcSpeedTrailItem::qcSpeedTrailItem(const qcSpeedTrailItem& other)
    : FiParticleEmitterItem(other), m_hidden(other.m_hidden)
{
    skid_channel.crc = CrcOfName("skid");
    slipstream_channel.crc = CrcOfName("slipstream");
}

float qcSpeedTrailItem::Amount(float skid, float slipstream, float wobble)
{
    const float s = Clamp01(skid);
    const float p = Clamp01(slipstream);
    // The wobble is weighted by the skid, so slipstream alone gives a steady amount. Skid 0.4,
    // slipstream 0.3 and wobble 0.5 give 0.7 - 0.05 = 0.65.
    return Clamp01((p + s) - wobble * s * 0.25f);
}

void qcSpeedTrailItem::SetHidden(bool hide)
{
    if (p_emitter != nullptr) {
        if (hide) {
            p_emitter->Reset();
            p_emitter->SetActive(false);
        } else {
            // Holds only until the next Update, which switches the emitter off again if the amount
            // is 0.
            p_emitter->SetActive(true);
        }
    }
    m_hidden = hide;
}

void qcSpeedTrailItem::Update(FsSceneUpdateContext* context, float time_step)
{
    if (p_emitter == nullptr) {
        return;
    }
    if (!m_hidden) {
        if (context != nullptr) {
            skid_channel.Resolve(*context);
            slipstream_channel.Resolve(*context);
        }
        const float s = Clamp01(skid_channel.value);
        const float gameTime = static_cast<float>(FcFrameClock::Global().game_total) * 0.001f;
        const float wobble = NoiseValue(gameTime, 10.0f, 0.1f);
        const float amount = Amount(skid_channel.value, slipstream_channel.value, wobble);
        // An exact test works because channels at or below 0 are clamped to exactly 0.
        if (amount == 0.0f) {
            p_emitter->SetActive(false);
            p_emitter->pre_age = 1.0f;
        } else {
            p_emitter->SetActive(true);
            p_emitter->pre_age = 1.0f - amount;
        }
        if (p_node != nullptr) {
            // Only the skid sizes the node: with slipstream alone its scale is 0.
            p_node->transform.scaling = FcVector{0.1f * s, 0.1f * s, 0.1f * s};
        }
    }
    p_emitter->SetTransform(p_node != nullptr ? p_node->GetWorldTransform() : s_identity);
    MoveEmitterVelocity();
    p_emitter->Step(time_step);
}
