// The pilot's morph weights: gesture envelopes, blinking, hair, breathing
// and excitement, idle actions and lip movement while the pilot's radio
// line plays.
#include "blades/qcBladeProxy.h"
#include "blades/qcCharacter.h"
#include "core/maths/LookupTables.h"
#include "core/maths/ScalarHelpers.h"
#include "core/random/FcRandom.h"

#include <algorithm>
#include <bit>
#include <cmath>

// Fills morph_values for one evaluated pose, reaching single rows through morph_slots.
// EvaluateGestureMorphs writes the whole array first; blinking, hair, idle face and lip movement
// then overwrite rows, so where two of them share a row the later call wins. FaceIdle is skipped
// in paused frames and during gestures, while LipMovement runs in both. Blink times, mouth shapes
// and the chatter expression are members and carry over between evaluations.
s32 CurrentChatterKind(const qiProxy* proxy);

namespace {

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The 31-bit integer hash of the noise function, of a whole number.
u32 Hash31(u32 n)
{
    n ^= n << 13;
    return (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
}

// The expression each kind of radio line shows: "Smile" (4), "Angry" (3)
// or none.
const s32 kChatterRows[7] = {4, 3, 3, 4, 3, qcCharacter::kNoRow, 3};

} // namespace

void qcCharacter::SetMorph(u32 row, float value)
{
    // kNoRow equals kAliasRows, so it is dropped here too; a row without a morph holds -1 and is
    // dropped below.
    if (row >= kAliasRows) {
        return;
    }
    const s32 j = morph_slots[row];
    if (j >= 0 && static_cast<u32>(j) < morph_values.count) {
        morph_values[static_cast<u32>(j)] = value;
    }
}

void qcCharacter::EvaluateGestureMorphs()
{
    const bool gesture = current_gesture != kNoGesture;
    for (u32 i = 0; i < morph_values.count; ++i) {
        float w = 0.0f;
        if (gesture && i < morph_envelopes[current_gesture].count) {
            w = morph_envelopes[current_gesture][i].Evaluate(gesture_time);
        }
        morph_values[i] = w;
    }
}

void qcCharacter::UpdateBlink(float g, float k)
{
    if (morph_slots[2] < 0) {
        return;
    }
    const float now = g * 0.001f;
    const float d = now - next_blink_time;
    if (d <= 0.0f) {
        return;
    }
    // A blink lasts 0.1 s: the weight climbs to 1 at 0.05 s and falls back, so 0.025 s gives 0.5.
    // During a gesture the code goes straight on to drawing the next blink time.
    if (d < 0.1f && current_gesture == kNoGesture) {
        SetMorph(2, d < 0.05f ? 20.0f * d : 20.0f * (0.1f - d));
        return;
    }
    SetMorph(2, 0.0f);
    const u32 v = Hash31(static_cast<u32>(g));
    // r lies between -1 and 1. With k = 0 the wait is 1.5 + 3.5r, from -2 to 5 s; a wait of -0.1 s
    // or less has already run out and is drawn again at the next evaluation.
    const float r = 1.0f - static_cast<float>(v) / 1073741824.0f;
    next_blink_time = now + (1.5f - k) + r * (3.5f - k);
}

void qcCharacter::UpdateHair(float g)
{
    const float h = Clamp(inputs.velocity.ApproxLength() * 0.001f, 0.0f, 1.0f);
    const float t = g * 0.001f;
    SetMorph(0, h * NoiseValue(t, hair_high_frequency * h + 0.159155f, 0.07f));
    // Row 1 follows acceleration even at rest, since c is not scaled by h; c saturates at 400.
    const float c = Clamp(inputs.acceleration.z * 0.0025f, -1.0f, 1.0f);
    SetMorph(1, h * (NoiseValue(t, hair_low_frequency * h + 0.159155f, 0.05f) + 1.0f) + c);
}

void qcCharacter::FaceIdle(float k, float b, float ramp)
{
    if (morph_slots[5] >= 0 && morph_slots[6] >= 0) {
        const float q = InverseLerpClamped(k, 0.4f, 1.0f);
        SetMorph(5, q * b * 0.5f);
        SetMorph(6, q * (1.0f - b) * 0.5f);
    }
    if (morph_slots[3] >= 0) {
        const float a = Clamp((k - 0.3f) * 1.42857f, 0.0f, 1.0f);
        SetMorph(3, a * (1.0f + FcRandom::Global()->Float(-0.1f, 0.1f)));
    }
    float throttle = 0.0f;
    if (const qcBladeProxy* blade = CastObject<qcBladeProxy>(inputs.proxy)) {
        throttle = blade->display_state.throttle;
    }
    SetMorph(8, (throttle + k) * 0.5f);
    // Comes last so that an idle action replaces the excitement weights just set on rows 3 and 5,
    // and the blink on row 2.
    switch (idle_action) {
    case 1: SetMorph(7, ramp); break;
    case 2:
    case 6:
    case 7:
        SetMorph(4, ramp);
        SetMorph(2, 0.5f * ramp);
        break;
    case 3: SetMorph(3, 0.6f * ramp); break;
    case 4:
    case 5: SetMorph(5, ramp); break;
    default: break;
    }
}

void qcCharacter::LipMovement()
{
    const float dt = inputs.dt;
    mouth_time_left -= dt;
    // The finished shape becomes the previous one, which fades out while its successor fades in.
    if (mouth_time_left < 0.0f) {
        previous_mouth_row = current_mouth_row;
        previous_mouth_weight = current_mouth_weight;
        current_mouth_row = kNoRow;
        current_mouth_weight = 0.0f;
    }
    const s32 kind = CurrentChatterKind(inputs.proxy);
    const bool speaking = kind >= 0 && kind < kNoChatter;
    if (speaking && current_mouth_row == kNoRow) {
        float duration = FcRandom::Global()->Float(0.1f, 0.25f);
        float weight = FcRandom::Global()->Float(0.4f, 0.8f);
        if (previous_mouth_row == kNoRow) {
            current_mouth_row = 6;
            if (kind == 1 || kind == 2) {
                duration *= 2.0f;
                weight = FcRandom::Global()->Float(0.7f, 1.0f);
            }
        } else {
            // Picks row 5, 6 or 7 and steps on when it would repeat: after 7, a drawn 7 becomes 5.
            s32 row = 5 + static_cast<s32>(FcRandom::Global()->Int(0u, 0xFFFFFFFFu) % 3u);
            if (row == previous_mouth_row) {
                row = row == 7 ? 5 : row + 1;
            }
            current_mouth_row = row;
        }
        current_mouth_weight = weight;
        mouth_duration = duration;
        mouth_time_left = duration;
    }
    if (speaking && current_gesture == kNoGesture) {
        // Kind 5 maps to kNoRow, which drops the expression at once instead of fading it.
        chatter_row = kChatterRows[kind];
    }
    if (chatter_row != kNoRow) {
        if (speaking) {
            chatter_weight = std::min(1.0f, chatter_weight + 3.0f * dt);
        } else {
            // Fading out takes two thirds of a second, twice the rise; the clamp yields exactly 0,
            // which the test below needs.
            chatter_weight = std::max(0.0f, chatter_weight - 1.5f * dt);
            if (chatter_weight == 0.0f) {
                chatter_row = kNoRow;
            }
        }
    }
    if (chatter_row != kNoRow) {
        SetMorph(static_cast<u32>(chatter_row), chatter_weight * 0.6f);
    }
    // With 0.05 s left of 0.2 s, f is 0.75: the current shape has three quarters of its weight,
    // the previous one a quarter.
    const float f = mouth_duration > 0.0f ? Clamp(1.0f - mouth_time_left / mouth_duration, 0.0f, 1.0f) : 1.0f;
    if (current_mouth_row != kNoRow) {
        SetMorph(static_cast<u32>(current_mouth_row), current_mouth_weight * f);
    }
    if (previous_mouth_row != kNoRow) {
        SetMorph(static_cast<u32>(previous_mouth_row), previous_mouth_weight * (1.0f - f));
    }
}
