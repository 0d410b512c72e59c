// Drawing one view's HUD: the information block, the dial, the map, the
// rivals and markers, the centred message, the notice and the fade.
#include "client/hud/qcRaceHud.h"

#include "blades/qcBladeProxy.h"
#include "core/maths/FcTransform.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/qsGameFonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

FcFont* HudFont(u32 index)
{
    return GetGameFonts().Get(index);
}

void SetFont(FcFont* font, const float colour[3], float alpha, float scale, float spacing = 0.0f)
{
    if (font == nullptr) {
        return;
    }
    font->colour[0] = colour[0];
    font->colour[1] = colour[1];
    font->colour[2] = colour[2];
    font->colour[3] = alpha;
    font->scale = scale;
    font->letter_spacing = spacing;
}

void ResetFont(FcFont* font)
{
    if (font == nullptr) {
        return;
    }
    font->Flush();
    font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
    font->scale = 1.0f;
    font->slant = 0.0f;
    font->letter_spacing = 0.0f;
}

void Text(FcFont* font, float x, float y, const FcString& text, u32 flags = 0)
{
    if (font != nullptr) {
        font->DrawText(x, y, text.GetChars(), flags);
        font->Flush();
    }
}

// The width as drawn: measuring already applies the font's scale and
// spacing.
float Width(const FcFont* font, const FcString& text)
{
    return font != nullptr ? font->MeasureTextNarrow(text.GetChars()) : 0.0f;
}

// The block's letter spacing: three quarters of a "P" at the font's
// current scale, in whole pixels.
float LetterSpacing(const FcFont* font)
{
    return font != nullptr ? std::floor(0.75f * font->MeasureTextNarrow("P")) : 0.0f;
}

float LineHeight(const FcFont* font)
{
    return font != nullptr ? font->height : 18.0f;
}

FcString Number(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    return FcString(text);
}

FcString Time(float seconds)
{
    char text[32];
    FormatMinutesSeconds(seconds, text, sizeof(text));
    return FcString(text);
}

FsViewport ScreenOf(const qsDisplayMode& mode)
{
    FsViewport whole;
    whole.width = static_cast<s32>(mode.width);
    whole.height = static_cast<s32>(mode.height);
    return whole;
}

}  // namespace

qcRaceHud::sRect qcRaceHud::HudRect(const qsDisplayMode& mode, const FsViewport& view)
{
    const s32 mx = mode.safe_left;
    const s32 my = mode.safe_top;
    sRect r;
    r.left = std::max(view.x + mx / 2, mx);
    r.top = std::max(view.y + my / 2, my);
    r.right = std::min(static_cast<s32>(mode.width) - mx, view.x + view.width - mx / 2);
    r.bottom = std::min(static_cast<s32>(mode.height) - my, view.y + view.height - my / 2);
    return r;
}

void qcRaceHud::MessageLook(float timer, u32 regionKind, float& alpha, float& size)
{
    static const float kBase[3] = {1.0f, 0.6f, 0.5f};
    static const float kZoom[3] = {1.0f, 0.75f, 0.75f};
    const u32 kind = regionKind < 3 ? regionKind : 0;
    alpha = timer > 0.8f ? 1.0f - (timer - 0.8f) * 5.0f : timer * 1.25f;
    alpha = std::min(std::max(alpha, 0.0f), 1.0f);
    const float t = std::min(std::max(timer, 0.0f), 1.0f);
    size = (kZoom[kind] * t * 2.0f + 1.0f) * kBase[kind];
}

void qcRaceHud::Draw(u32 viewIndex, const qsDisplayMode& displayMode, const FsViewport& view,
                     const FsCameraFrame& camera, u32 hudDetail, u8 ghostVisible, u8 greyAI, float fade)
{
    report = sDrawReport();
    if (viewIndex >= kViews || views[viewIndex].proxy == nullptr) {
        return;
    }
    sView& v = views[viewIndex];
    m_screen = ScreenOf(displayMode);
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();

    // 1. The HUD rectangle inside the title-safe area, and the viewport the
    // markers project to.
    const sRect hud = HudRect(displayMode, view);
    FsViewport hudViewport;
    hudViewport.x = hud.left;
    hudViewport.y = hud.top;
    hudViewport.width = hud.right - hud.left;
    hudViewport.height = hud.bottom - hud.top;
    hudViewport.aspect = (static_cast<float>(view.width) / static_cast<float>(std::max(view.height, 1))) *
                         displayMode.pixel_aspect;
    hudViewport.near = view.near;
    hudViewport.far = view.far;
    // The state marks what went out of date; UpdateMatrix rebuilds only that.
    camera_state.SetFrame(camera);
    camera_state.SetViewport(hudViewport);
    camera_state.UpdateMatrix(1);
    if (device != nullptr) {
        device->SetViewport(view);
    }

    // 2. The blade close behind.
    if (hudDetail >= 1) {
        batch.Begin(m_screen, FcTransform());
        DrawBehindArrow(v, hudViewport, greyAI);
        batch.End();
    }

    // 3. The dial into its texture.
    FiTextureImage* dialTexture = static_cast<FiTextureImage*>(dial_textures[dial_texture_index & 1u].Get());
    if ((m_preparedDials & (1u << viewIndex)) != 0) {
        const sDrawReport& prepared = m_preparedReports[viewIndex];
        report.rpm_lit = prepared.rpm_lit;
        report.damage_unlit = prepared.damage_unlit;
        report.damage_red = prepared.damage_red;
        report.power_lit = prepared.power_lit;
        report.digits = prepared.digits;
        report.dial_speed = prepared.dial_speed;
        dialTexture = m_preparedTextures[viewIndex];
        m_preparedDials &= ~(1u << viewIndex);
    } else {
        RenderDial(dialTexture, v);
    }

    // 4.
    batch.Begin(m_screen, FcTransform());
    const float s = RegionScale(v.region_kind);
    const float w = displayMode.pixel_aspect != 0.0f ? 1.0f / displayMode.pixel_aspect : 1.0f;
    const float dialW = static_cast<float>(kDialSize) * s * w;
    const float dialH = static_cast<float>(kDialSize) * s;
    const float dialX = static_cast<float>(hud.right) - dialW - 3.0f;
    const float dialY = static_cast<float>(hud.bottom) - dialH - 3.0f;
    if (hudDetail >= 1) {
        // 6. The mask darkens the corner, the dial is added over it.
        const float black[3] = {0.0f, 0.0f, 0.0f};
        const float white[3] = {1.0f, 1.0f, 1.0f};
        FiTextureImage* mask = static_cast<FiTextureImage*>(hud_textures[kTexDialMask].Get());
        if (mask != nullptr) {
            // Stretched to the dial's size whatever the mask's own.
            const float scale = dialH / static_cast<float>(mask->GetHeight());
            const float widthFactor = dialW / (static_cast<float>(mask->GetWidth()) * scale);
            DrawSprite(mask, black, dialX, dialY, 1.0f, FsPrimitiveList::kBlendAlpha, widthFactor, scale);
        }
        DrawSprite(dialTexture, white, dialX, dialY, 1.0f, FsPrimitiveList::kBlendAdditive, w, s);
        report.dial_drawn = true;
        // 7. The map, in a full-screen view.
        if (hudDetail >= 2 && v.region_kind == kRegionFull) {
            DrawTrackMap(v, static_cast<float>(hud.right) - 120.0f, static_cast<float>(hud.top) - 8.0f, 128.0f,
                         128.0f * w, greyAI);
        }
        // 8. Markers, clear of the centred message drawn later.
        message_box = hudDetail >= 1 || v.message_priority >= 4 ? MessageBox(v, hud) : sBox{};
        if (hudDetail >= 3) {
            if (racers_running > 1) {
                DrawBladeMarkers(v, hudViewport, greyAI);
            } else if (ghost != nullptr) {
                if (ghostVisible != 0) {
                    DrawGhostMarker(hudViewport);
                }
            } else {
                DrawBladeMarkers(v, hudViewport, greyAI);
            }
        }
        // 9.
        DrawInfoBlock(v, static_cast<float>(hud.left) + 11.0f, static_cast<float>(hud.top));
        // 10.
        if (hudDetail >= 2 && v.region_kind == kRegionFull && racer_count > 1) {
            DrawRivalPanel(v, hud);
        }
    }
    // 11.
    if (hudDetail >= 1 || v.message_priority >= 4) {
        DrawMessage(v, hud);
    }
    batch.End();

    // 12. The notice over the whole screen.
    batch.Begin(m_screen, FcTransform());
    if (notices.head != nullptr) {
        FcFont* font = HudFont(1);
        SetFont(font, kGold, std::min(std::max(pulse, 0.0f), 1.0f), 1.0f);
        const float cx = static_cast<float>(displayMode.safe_left + displayMode.safe_right) * 0.5f;
        const float cy = static_cast<float>(displayMode.safe_top + displayMode.safe_bottom) * 0.5f - 2.0f;
        Text(font, cx, cy, notices.head->value, FcFont::kAlignCentre | FcFont::kAlignMiddle);
        ResetFont(font);
        report.notice_drawn = true;
    }
    // 13. The respawn fade.
    if (fade != 0.0f) {
        batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleStrip,
                       FsPrimitiveList::kBlendAlpha);
        batch.SetColour(0.0f, 0.0f, 0.0f, fade);
        const float x0 = static_cast<float>(view.x);
        const float y0 = static_cast<float>(view.y);
        const float x1 = x0 + static_cast<float>(view.width);
        const float y1 = y0 + static_cast<float>(view.height);
        batch.AddVertex(x0, y0, 0.5f);
        batch.AddVertex(x0, y1, 0.5f);
        batch.AddVertex(x1, y0, 0.5f);
        batch.AddVertex(x1, y1, 0.5f);
        batch.Flush();
        report.fade_drawn = true;
    }
    batch.End();
}

void qcRaceHud::DrawInfoBlock(sView& view, float x, float y)
{
    report.info_drawn = true;
    FcFont* font = HudFont(1);
    const bool full = view.region_kind == kRegionFull;
    const float fontScale = full ? 1.0f : 0.75f;
    float lapX = x;
    // Position.
    if (lap_count != kNoLapCount) {
        const FcString text = Localise("hud_position") + " " + Number(view.race_position) + "/" + Number(racer_count);
        if (full) {
            SetFont(font, kOrange, 1.0f, fontScale);
            const float spacing = LetterSpacing(font) * 2.0f / 3.0f;
            SetFont(font, kOrange, 1.0f, fontScale * 1.3f, spacing);
            // The lap follows 96 pixels on, or one letter's width past the
            // position's end when a wide font would run them together.
            lapX = x + std::max(96.0f, Width(font, text) + Width(font, "P"));
            Text(font, x, y - 4.0f, text);
            report.position_spacing = spacing;
        } else {
            SetFont(font, kOrange, 1.0f, fontScale);
            Text(font, x, y - 1.0f, text);
            // Four pixels on, or a letter's width when the lap's wide
            // letter spacing would run the two together.
            lapX = x + Width(font, text) + std::max(4.0f, Width(font, "P"));
        }
    }
    // Lap.
    SetFont(font, kGold, 1.0f, fontScale);
    const float lapSpacing = LetterSpacing(font);
    SetFont(font, kGold, 1.0f, fontScale, lapSpacing);
    report.lap_spacing = lapSpacing;
    report.lap_x = lapX;
    FcString lap = Localise("hud_lap") + " " + Number(static_cast<u32>(std::max(view.lap_shown, 1)));
    if (lap_count != kEliminationLaps && lap_count != kNoLapCount) {
        lap = lap + "/" + Number(lap_count);
    }
    Text(font, lapX, y - 1.0f, lap);
    // The lines below are not spaced.
    SetFont(font, kGold, 1.0f, fontScale);
    if (lap_count == kNoLapCount) {
        y -= 4.0f;
    }
    y += LineHeight(font) * fontScale;
    // Whose view it is, in a split screen: the pilot's name after a marker
    // in the colour the others see over their blade.
    if (!full && !view.player.name.IsEmpty()) {
        float colour[3];
        CharacterColour(view.player.character, colour);
        const float size = LineHeight(font) * fontScale * 0.5f;
        const float top = y + size * 0.3f;
        FillTriangle(x, top, x + size, top, x + size * 0.5f, top + size, colour, 1.0f);
        SetFont(font, kGold, 1.0f, fontScale);
        Text(font, x + size * 1.5f, y, view.player.name);
        report.owner_label = view.player.name;
    }
    // Target or record.
    if (full) {
        const float alpha =
            (fast_blink != 0 && view.lap_split_timer > 0.0f && view.best_lap_time == view.current_lap_time) ? 0.5f
                                                                                                               : 1.0f;
        SetFont(font, kOrange, alpha, fontScale);
        if (view.target_time == 0.0f) {
            Text(font, x + 2.0f, y, Localise("hud_record") + " " + Time(target_lap_time));
        } else {
            const FcString label = Localise("hud_target") + " ";
            float tx = x + 2.0f;
            if (view.medal >= 1 && view.medal <= 3) {
                // The medal stands between the label and the time, as tall
                // as the line's step, so that it covers neither the label
                // nor the position above nor the lap time below (the
                // picture is a 64-pixel tile; at its own size it hid them).
                FiTextureImage* medal = static_cast<FiTextureImage*>(hud_textures[kTexMedalBronze + view.medal - 1].Get());
                const float white[3] = {1.0f, 1.0f, 1.0f};
                const float side = LineHeight(font) * fontScale * 0.8f;
                const float labelEnd = tx + Width(font, label);
                if (medal != nullptr && medal->GetHeight() != 0) {
                    DrawSprite(medal, white, labelEnd, y, 1.0f, FsPrimitiveList::kBlendAlpha, 1.0f,
                               side / static_cast<float>(medal->GetHeight()));
                    report.medal_box[0] = labelEnd;
                    report.medal_box[1] = y;
                    report.medal_box[2] = labelEnd + side;
                    report.medal_box[3] = y + side;
                }
                Text(font, tx, y, label);
                Text(font, labelEnd + side + 4.0f, y, Time(view.target_time));
            } else {
                Text(font, tx, y, label + Time(view.target_time));
            }
        }
    }
    // Lap time.
    float step = LineHeight(font) * fontScale * 0.8f;
    if (ghost != nullptr) {
        step *= static_cast<float>(view.lap_times.count + 1);
    }
    y += step;
    if (view.lap_split_timer > 0.0f) {
        SetFont(font, kGold, fast_blink != 0 ? 0.5f : 1.0f, fontScale);
        Text(font, x, y, Time(view.last_lap_time));
    } else {
        SetFont(font, kGold, 1.0f, fontScale);
        Text(font, x, y, Time(view.current_lap_time));
    }
    // The stored laps above it, newest first.
    if (ghost != nullptr) {
        static const float kAlphas[3] = {0.73f, 0.54f, 0.35f};
        const float lineStep = LineHeight(font) * fontScale * 0.8f;
        float ly = y;
        for (u32 i = 0; i < view.lap_times.count && i < 3; ++i) {
            ly -= lineStep;
            SetFont(font, kGold, kAlphas[i], fontScale);
            Text(font, x, ly, Time(view.lap_times[view.lap_times.count - 1 - i]));
        }
    }
    ResetFont(font);
}

qcRaceHud::sBox qcRaceHud::MessageBox(sView& view, const sRect& hud)
{
    sBox box;
    if (view.message.IsEmpty()) {
        return box;
    }
    static const float kBase[3] = {1.0f, 0.6f, 0.5f};
    const float base = kBase[view.region_kind < 3 ? view.region_kind : 0];
    float alpha = 0.0f;
    float size = 0.0f;
    MessageLook(view.message_timer, view.region_kind, alpha, size);
    FcFont* font = HudFont(0);
    const float cx = static_cast<float>(hud.left + hud.right) * 0.5f;
    const float cy = static_cast<float>(hud.top + hud.bottom) * 0.5f - LineHeight(font) * base * 1.5f;
    // The widest of the message's layers.
    SetFont(font, view.message_colour, alpha, size * 1.2f);
    const float w = Width(font, view.message) * 0.5f;
    const float h = LineHeight(font) * size * 1.2f * 0.5f;
    ResetFont(font);
    box = {cx - w, cy - h, cx + w, cy + h};
    return box;
}

void qcRaceHud::DrawMessage(sView& view, const sRect& hud)
{
    if (view.message.IsEmpty()) {
        return;
    }
    static const float kBase[3] = {1.0f, 0.6f, 0.5f};
    const float base = kBase[view.region_kind < 3 ? view.region_kind : 0];
    float alpha = 0.0f;
    float size = 0.0f;
    MessageLook(view.message_timer, view.region_kind, alpha, size);
    report.message_drawn = true;
    report.message_alpha = alpha;
    report.message_size = size;
    FcFont* font = HudFont(0);
    const float cx = static_cast<float>(hud.left + hud.right) * 0.5f;
    const float cy = static_cast<float>(hud.top + hud.bottom) * 0.5f - LineHeight(font) * base * 1.5f;
    static const float kLayers[3][2] = {{1.0f, 1.0f}, {0.4f, 1.1f}, {0.2f, 1.2f}};
    for (const auto& layer : kLayers) {
        SetFont(font, view.message_colour, alpha * layer[0], size * layer[1]);
        Text(font, cx, cy, view.message, FcFont::kAlignCentre | FcFont::kAlignMiddle);
    }
    ResetFont(font);
}
