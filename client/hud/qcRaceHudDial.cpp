// The speed dial, drawn into a texture of its own, and the small 2D
// routines the HUD shares.
#include "client/hud/qcRaceHud.h"

#include "blades/qcBladeProxy.h"
#include "core/maths/FcTransform.h"
#include "core/random/FcRandom.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/twod/FcPrimitiveBatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace {

struct sRingShape {
    u32 segments;
    float first_angle;
    float span;
    float step;
    float inner;
    float outer;
};

const sRingShape kRpmRing = {49, 1.6108f, 0.0703973f, 0.0938631f, 50.5f, 56.5f};
const sRingShape kDamageRing = {8, 1.6008f + 4.7281f, 0.158552f, 0.166897f, 49.75f, 61.25f};
const sRingShape kPowerRing = {10, 1.5708f + 6.15972f, 0.113411f, 0.119381f, 38.2f, 45.8f};
const float kRpmUnlit[3] = {0.258824f, 0.188235f, 0.0f};
constexpr float kRingDepth = 0.1f;
constexpr float kSpriteDepth = 0.5f;
constexpr float kCentre = 64.0f;

// The holder of the ring lists' texture: one per process, like the batch's.
FsTexture& RingTextureHolder()
{
    alignas(FsTexture) static unsigned char s_storage[sizeof(FsTexture)];
    static FsTexture* s_holder = ::new (static_cast<void*>(s_storage)) FsTexture;
    return *s_holder;
}

float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

}  // namespace

FcString qcRaceHud::DialDigits(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%0*.*f", 4, 0, static_cast<double>(value));
    return FcString(text);
}

void qcRaceHud::BuildRings()
{
    const sRingShape* shapes[7] = {&kRpmRing, &kRpmRing, &kDamageRing, &kDamageRing, &kPowerRing, &kPowerRing,
                                   &kPowerRing};
    const float dim[3] = {kGold[0] * 0.2f, kGold[1] * 0.2f, kGold[2] * 0.2f};
    const float* colours[7] = {kGold, kRpmUnlit, dim, kDanger, kPower, dim, kDanger};
    sRing* rings[7] = {&m_rpmLit, &m_rpmUnlit, &m_damageUnlit, &m_damageRed, &m_powerLit, &m_powerDim, &m_powerRed};
    u32 total = 0;
    for (const sRingShape* shape : shapes) {
        total += shape->segments * 6;
    }
    m_ringStore.count = 0;
    if (!m_ringStore.SetCapacity(total)) {
        return;
    }
    for (u32 r = 0; r < 7; ++r) {
        const sRingShape& shape = *shapes[r];
        const float* c = colours[r];
        const u32 start = m_ringStore.count;
        for (u32 k = 0; k < shape.segments; ++k) {
            const float a0 = shape.first_angle + static_cast<float>(k) * shape.step;
            const float a1 = a0 + shape.span;
            const auto at = [&](float radius, float angle, float u, float v) {
                FsPrimitiveVertex vertex{kCentre + radius * std::cos(angle), kCentre + radius * std::sin(angle),
                                         kRingDepth, c[0], c[1], c[2], 1.0f, u, v};
                m_ringStore.Add(vertex);
            };
            at(shape.inner, a0, 0.0f, 1.0f);
            at(shape.outer, a0, 0.0f, 0.0f);
            at(shape.outer, a1, 1.0f, 0.0f);
            at(shape.inner, a0, 0.0f, 1.0f);
            at(shape.outer, a1, 1.0f, 0.0f);
            at(shape.inner, a1, 1.0f, 1.0f);
        }
        rings[r]->vertices = m_ringStore.items + start;
        rings[r]->segments = shape.segments;
    }
}

void qcRaceHud::DrawRingPart(const sRing& ring, u32 first, u32 count)
{
    if (count == 0 || ring.vertices == nullptr || first + count > ring.segments) {
        return;
    }
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    FsTexture& holder = RingTextureHolder();
    holder.image = segment_texture.Get();
    holder.flags = 0;
    FsPrimitiveList list;
    list.texture = segment_texture.Get() != nullptr ? &holder : nullptr;
    list.primitive_kind = FsPrimitiveList::kTriangleList;
    list.SetBlendAndCull(FsPrimitiveList::kBlendAlpha, FsPrimitiveList::kCullNone);
    list.vertices = ring.vertices + first * 6;
    list.vertex_count = count * 6;
    device->DrawPrimitives(list);
    holder.image.Release();
}

void qcRaceHud::DrawRing(const sRing& lit, const sRing& unlit, u32 n)
{
    const u32 segments = lit.segments;
    n = std::min(n, segments);
    DrawRingPart(lit, 0, n);
    DrawRingPart(unlit, n, segments - n);
}

void qcRaceHud::DrawSprite(FiTextureImage* texture, const float colour[3], float x, float y, float alpha, u32 blend,
                           float widthFactor, float scale)
{
    if (texture == nullptr) {
        return;
    }
    const float w = static_cast<float>(texture->GetWidth()) * widthFactor * scale;
    const float h = static_cast<float>(texture->GetHeight()) * scale;
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetState(FsPrimitiveList::kCullNone, texture, FsPrimitiveList::kTriangleStrip, blend);
    batch.SetColour(colour[0], colour[1], colour[2], alpha);
    batch.SetTexCoord(0.0f, 0.0f);
    batch.AddVertex(x, y, kSpriteDepth);
    batch.SetTexCoord(0.0f, 1.0f);
    batch.AddVertex(x, y + h, kSpriteDepth);
    batch.SetTexCoord(1.0f, 0.0f);
    batch.AddVertex(x + w, y, kSpriteDepth);
    batch.SetTexCoord(1.0f, 1.0f);
    batch.AddVertex(x + w, y + h, kSpriteDepth);
    batch.Flush();
}

void qcRaceHud::DrawDigits(FiTextureImage* strip, float value, const float colour[3])
{
    const FcString text = DialDigits(value);
    report.digits = text.GetLength();
    if (strip == nullptr) {
        return;
    }
    const float sw = static_cast<float>(strip->GetWidth());
    const float sh = static_cast<float>(strip->GetHeight());
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetState(FsPrimitiveList::kCullNone, strip, FsPrimitiveList::kTriangleList, FsPrimitiveList::kBlendAlpha);
    batch.SetColour(colour[0], colour[1], colour[2], 1.0f);
    const char* c = text.GetChars();
    for (u32 i = 0; c[i] != '\0'; ++i) {
        const s32 d = std::min(std::max(static_cast<s32>(c[i]) - '0', 0), 9);
        const float x0 = 28.375f + 18.75f * static_cast<float>(i);
        const float x1 = x0 + 18.75f;
        const float y0 = 52.75f;
        const float y1 = 75.25f;
        const float u0 = 25.0f * static_cast<float>(d) / sw;
        const float u1 = 25.0f * static_cast<float>(d + 1) / sw;
        const float v1 = 25.0f / sh;
        const float corners[6][4] = {{x0, y0, u0, 0.0f}, {x0, y1, u0, v1}, {x1, y0, u1, 0.0f},
                                     {x1, y0, u1, 0.0f}, {x0, y1, u0, v1}, {x1, y1, u1, v1}};
        for (const auto& corner : corners) {
            batch.SetTexCoord(corner[2], corner[3]);
            batch.AddVertex(corner[0], corner[1], kSpriteDepth);
        }
    }
    batch.Flush();
}

u32 qcRaceHud::PrepareDials(u32 viewMask)
{
    m_preparedDials = 0;
    viewMask &= (1u << kViews) - 1u;
    const u32 count = static_cast<u32>(std::popcount(viewMask));
    if (count == 0) {
        return 0;
    }
    // Without its texture a dial would go to the screen under the frame.
    const bool device = GetApplicationGraphicsDevice() != nullptr;
    FiTextureImage* targets[kViews] = {};
    u32 ordinal = 0;
    for (u32 k = 0; k < kViews; ++k) {
        if ((viewMask & (1u << k)) == 0) {
            continue;
        }
        const sView& v = views[k];
        const u32 slot = count == 1 ? (dial_texture_index & 1u) : ordinal++;
        const FcResourcePtr& texture = slot < 2 ? dial_textures[slot] : extra_dial_textures[slot - 2];
        targets[k] = static_cast<FiTextureImage*>(texture.Get());
        if (v.proxy == nullptr || (device && targets[k] == nullptr) || v.proxy->display_state.damage == 1.0f) {
            return 0;
        }
    }
    // Why the renderer is waited for first. Mesa's llvmpipe keeps each piece
    // of work (scene) in a ring after finishing it, still naming its target,
    // until it starts a new piece in that slot, always the lowest slot whose
    // work is finished; a draw that samples a texture a piece of the ring
    // names makes it finish everything queued first. The passes after the
    // 3D views (the end of 3D, the composite) each wait like that and then
    // start their piece in the first slot. A dial drawn while earlier work
    // was queued landed in a later slot that nothing took again before the
    // HUD sampled it, so the HUD waited for the end of 3D's tail and the
    // composite (2.5-3.5 ms a frame). Drawn with nothing queued, the first
    // dial's piece takes the first slot, and the first pass after it that
    // waits takes that slot again, so the HUD samples a texture no piece
    // names; each further dial's piece takes the next slot, which a later
    // piece started while the slots below it are busy takes again.
    if (device) {
        GetApplicationGraphicsDevice()->FinishQueuedWork();
    }
    // Draw starts its report afresh: each dial's part is kept for it.
    const sDrawReport kept = report;
    for (u32 k = 0; k < kViews; ++k) {
        if ((viewMask & (1u << k)) != 0) {
            RenderDial(targets[k], views[k]);
            m_preparedReports[k] = report;
            m_preparedTextures[k] = targets[k];
        }
    }
    report = kept;
    m_preparedDials = viewMask;
    return viewMask;
}

void qcRaceHud::RenderDial(FiTextureImage* target, sView& view)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const qsBladeState& state = view.proxy->display_state;
    const bool danger = state.damage == 1.0f;
    report.rpm_lit = report.damage_unlit = report.damage_red = report.power_lit = 0;
    FsViewport saved;
    if (device != nullptr) {
        saved = device->GetViewport();
        device->SetRenderTarget(target);
    }
    FsViewport dial;
    dial.x = 0;
    dial.y = 0;
    dial.width = static_cast<s32>(kDialSize);
    dial.height = static_cast<s32>(kDialSize);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(dial, FcTransform());

    const float* dialColour = danger ? kDanger : kGold;
    const float brightness = danger ? (static_cast<float>(slow_blink) + 1.0f) * 0.5f : 0.5f;
    const float background[3] = {dialColour[0] * brightness, dialColour[1] * brightness, dialColour[2] * brightness};
    const auto texture = [this](u32 slot) { return static_cast<FiTextureImage*>(hud_textures[slot].Get()); };
    DrawSprite(texture(kTexDialBackground), background, 0.0f, 0.0f, 1.0f, FsPrimitiveList::kBlendOff, 1.0f, 1.0f);
    if (state.damage > 0.75f && slow_blink != 0) {
        DrawSprite(texture(kTexDialBackground), kDanger, 0.0f, 0.0f, 1.0f, FsPrimitiveList::kBlendAdditive, 1.0f,
                   1.0f);
    }
    if (!danger) {
        // Engine speed.
        const u32 rpm = static_cast<u32>(Clamp01(state.rpm) * 49.0f);
        DrawRing(m_rpmLit, m_rpmUnlit, rpm);
        report.rpm_lit = rpm;
        // Damage: the ring is the blade's remaining health, one red segment
        // going dark for every eighth of damage (0.8 leaves 2 red of 8).
        const u32 d = static_cast<u32>(Clamp01(state.damage) * 8.0f);
        DrawRingPart(m_damageUnlit, 0, d);
        DrawRingPart(m_damageRed, d, 8 - d);
        report.damage_unlit = d;
        report.damage_red = 8 - d;
        // Power pips.
        const bool flashing = view.power_use_flash > 0.0f;
        const float phase = flashing ? view.power_use_flash * 3.0f - std::floor(view.power_use_flash * 3.0f) : 0.5f;
        float pipColour[3] = {kPower[0], kPower[1], kPower[2]};
        float alpha = phase;
        bool unlit = false;
        for (u32 i = 0; i < 3; ++i) {
            FiTextureImage* pip = texture(kTexPip1 + i);
            if (unlit || i >= view.power_uses_seen) {
                unlit = true;
                pipColour[0] = kGold[0] * 0.2f;
                pipColour[1] = kGold[1] * 0.2f;
                pipColour[2] = kGold[2] * 0.2f;
                alpha = 1.0f;
                DrawSprite(pip, pipColour, kCentre, kCentre, alpha, FsPrimitiveList::kBlendAdditive, 1.0f, 1.0f);
            } else {
                DrawSprite(pip, kPower, kCentre, kCentre, alpha, FsPrimitiveList::kBlendAdditive, 1.0f, 1.0f);
                DrawSprite(pip, kPower, kCentre, kCentre, alpha, FsPrimitiveList::kBlendAdditive, 1.0f, 1.0f);
            }
        }
        if (view.power_move_timer > 0.0f) {
            const u32 active = std::min(view.power_uses_seen, 2u);
            const float pulsed[3] = {kPower[0] * pulse, kPower[1] * pulse, kPower[2] * pulse};
            for (u32 twice = 0; twice < 2; ++twice) {
                DrawSprite(texture(kTexPip1 + active), pulsed, kCentre, kCentre, alpha,
                           FsPrimitiveList::kBlendAdditive, 1.0f, 1.0f);
            }
        }
        // Power level.
        const float p = Clamp01(state.power_level);
        if (!flashing) {
            const u32 n = static_cast<u32>(p * 10.0f);
            DrawRingPart(m_powerDim, 0, 10 - n);
            DrawRingPart(view.power_rising != 0 ? m_powerLit : m_powerRed, 10 - n, n);
            report.power_lit = n;
        } else {
            const u32 n = std::min(static_cast<u32>(view.power_use_flash * 3.0f), 10u);
            DrawRing(m_powerLit, m_powerDim, n);
            report.power_lit = n;
        }
    }
    // Speed. A wrecked blade's dial is broken: its digits spin at random
    // every frame, as the red dial flashes.
    float speed = state.velocity.Length() * 2.25f;
    if (danger) {
        speed = FcRandom::Global()->Float(0.0f, 9999.0f);
    }
    report.dial_speed = speed;
    DrawDigits(texture(kTexDigits), speed, dialColour);
    if (!danger) {
        const float gear[3] = {kGold[0] * 0.8f, kGold[1] * 0.8f, kGold[2] * 0.8f};
        DrawSprite(texture(state.high_gear ? kTexHighGear : kTexLowGear), gear, 48.0f, 12.0f, 1.0f,
                   FsPrimitiveList::kBlendAdditive, 1.0f, 1.0f);
        if (state.change_gear && fast_blink != 0) {
            if (state.high_gear) {
                DrawSprite(texture(kTexChangeDown), kGreen, 42.0f, 24.0f, 1.0f, FsPrimitiveList::kBlendAdditive, 1.0f,
                           1.0f);
            } else {
                DrawSprite(texture(kTexChangeUp), kDanger, 66.0f, 24.0f, 1.0f, FsPrimitiveList::kBlendAdditive, 1.0f,
                           1.0f);
            }
        }
    }
    batch.Flush();
    batch.End();
    if (device != nullptr) {
        device->SetRenderTarget(nullptr);
        device->SetViewport(saved);
    }
}
