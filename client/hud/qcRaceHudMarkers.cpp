// The parts of a view's HUD that point at other blades: the rival panel,
// the markers over the nearest blades and the ghost, the arrow for a blade
// close behind, and the track map.
#include "client/hud/qcRaceHud.h"

#include "blades/qcBladeProxy.h"
#include "client/session/qcClientPlayer.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcTransform.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/qsGameFonts.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

float ApproxDistance(const FcVector& a, const FcVector& b)
{
    float d[3] = {std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)};
    std::sort(d, d + 3);
    return d[2] + 0.34375f * d[1] + 0.25f * d[0];
}

bool InFront(const FsCameraFrame& frame, const FcVector& p)
{
    const FcVector offset{p.x - frame.position.x, p.y - frame.position.y, p.z - frame.position.z};
    return offset.Dot(frame.forward) > 0.0f;
}

float MarkerAlpha(float distance)
{
    if (distance <= 500.0f) {
        return 1.0f;
    }
    return std::min(std::max(1.0f - (distance - 500.0f) * 0.002f, 0.0f), 1.0f);
}

FcString GapText(const qcRaceHud::sRival& rival)
{
    if (rival.lap_gap == 0) {
        char text[32];
        FormatMinutesSeconds(rival.time_gap, text, sizeof(text));
        return FcString(text);
    }
    if (rival.lap_gap == 1) {
        return FcString("1 ") + qcRaceHud::Localise("lap");
    }
    char text[16];
    std::snprintf(text, sizeof(text), "%d ", static_cast<int>(rival.lap_gap));
    return FcString(text) + qcRaceHud::Localise("laps");
}

FcString Number(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", value);
    return FcString(text);
}

void FontLook(FcFont* font, const float colour[3], float alpha, float scale)
{
    if (font != nullptr) {
        font->colour[0] = colour[0];
        font->colour[1] = colour[1];
        font->colour[2] = colour[2];
        font->colour[3] = alpha;
        font->scale = scale;
    }
}

void FontText(FcFont* font, float x, float y, const FcString& text, u32 flags = 0)
{
    if (font != nullptr) {
        font->DrawText(x, y, text.GetChars(), flags);
        font->Flush();
    }
}

void FontReset(FcFont* font)
{
    if (font != nullptr) {
        font->Flush();
        font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
        font->scale = 1.0f;
    }
}

}  // namespace

void qcRaceHud::FillTriangle(float ax, float ay, float bx, float by, float cx, float cy, const float colour[3],
                             float alpha)
{
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleList, FsPrimitiveList::kBlendAlpha);
    batch.SetColour(colour[0], colour[1], colour[2], alpha);
    batch.AddVertex(ax, ay, 0.5f);
    batch.AddVertex(bx, by, 0.5f);
    batch.AddVertex(cx, cy, 0.5f);
    batch.Flush();
}

bool qcRaceHud::ProjectToHud(const FcVector& world, float& x, float& y, float& depth)
{
    camera_state.UpdateMatrix(1);
    const float* m = camera_state.view_projection;
    const float cx = world.x * m[0] + world.y * m[4] + world.z * m[8] + m[12];
    const float cy = world.x * m[1] + world.y * m[5] + world.z * m[9] + m[13];
    const float cz = world.x * m[2] + world.y * m[6] + world.z * m[10] + m[14];
    const float cw = world.x * m[3] + world.y * m[7] + world.z * m[11] + m[15];
    if (cw <= 0.0f) {
        return false;
    }
    const FsViewport& vp = camera_state.viewport;
    x = static_cast<float>(vp.x) + (cx / cw + 1.0f) * 0.5f * static_cast<float>(vp.width);
    y = static_cast<float>(vp.y) + (1.0f - cy / cw) * 0.5f * static_cast<float>(vp.height);
    depth = cz / cw;
    return true;
}

void qcRaceHud::MarkerColour(const qcClientPlayer& player, u8 greyAI, float out[3]) const
{
    if (greyAI != 0 && player.control_method == qiPlayer::kControlAI) {
        out[0] = kGrey[0];
        out[1] = kGrey[1];
        out[2] = kGrey[2];
        return;
    }
    CharacterColour(player.profile.character, out);
}

void qcRaceHud::DrawRivalPanel(sView& view, const sRect& hud)
{
    report.rivals_drawn = true;
    FcFont* font = GetGameFonts().Get(1);
    const float scale = 0.8f;
    const float x0 = static_cast<float>(hud.left) + 10.0f;
    const float y0 = static_cast<float>(hud.top + (hud.bottom - hud.top)) - 182.0f;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const auto portrait = [this](s32 character) -> FiTextureImage* {
        // A character outside the table has no portrait to draw.
        if (character < 0 || static_cast<u32>(character) >= kPortraits) {
            return nullptr;
        }
        return static_cast<FiTextureImage*>(portraits[character].Get());
    };
    const auto placeLine = [this](const sRival& rival) {
        if (winner_style != 0) {
            return Number(rival.position) + " " + rival.name + " ";
        }
        return Localise("hud_position") + " " + Number(rival.position);
    };
    const auto drawPortrait = [&](s32 character, float x, float y, float size, float alpha) {
        FiTextureImage* texture = portrait(character);
        if (texture != nullptr) {
            // size x size whatever the picture's own size.
            const float tw = static_cast<float>(texture->GetWidth());
            const float th = static_cast<float>(texture->GetHeight());
            DrawSprite(texture, white, x, y, alpha, FsPrimitiveList::kBlendAlpha, th / tw, size / th);
            ++report.portraits;
        }
    };
    const sRival& ahead = rivals[0];
    if (ahead.shown_character >= 0) {
        drawPortrait(ahead.shown_character, x0 + 4.0f, y0, 48.0f, ahead.alpha);
        FontLook(font, kOrange, ahead.alpha, scale);
        FontText(font, x0 + 58.0f, y0 + 10.0f, placeLine(ahead));
        FontLook(font, kGold, ahead.alpha, scale);
        FontText(font, x0 + 61.0f, y0 + 41.0f, FcString("-") + GapText(ahead));
    }
    // The viewer, always.
    const s32 own = static_cast<s32>(view.player.character);
    drawPortrait(own, x0, y0 + 58.0f, 56.0f, 1.0f);
    FontLook(font, kOrange, 1.0f, scale);
    FontText(font, x0 + 61.0f, y0 + 72.0f, Localise("hud_position") + " " + Number(view.race_position));
    const sRival& behind = rivals[1];
    if (behind.shown_character >= 0) {
        drawPortrait(behind.shown_character, x0 + 4.0f, y0 + 124.0f, 48.0f, behind.alpha);
        FontLook(font, kOrange, behind.alpha, scale);
        FontText(font, x0 + 61.0f, y0 + 103.0f, FcString("+") + GapText(behind));
        FontText(font, x0 + 58.0f, y0 + 134.0f, placeLine(behind));
    }
    FontReset(font);
}

void qcRaceHud::DrawBladeMarkers(sView& view, const FsViewport& hudViewport, u8 greyAI)
{
    struct sCandidate {
        qcClientPlayer* player;
        float x;
        float y;
        float depth;
        float distance;
    };
    sCandidate candidates[kRacers];
    u32 count = 0;
    const FsCameraFrame& frame = camera_state.frame;
    for (u32 i = 0; i < racer_count; ++i) {
        qcClientPlayer* player = racers[i];
        if (player->proxy == nullptr || player->proxy == view.proxy || player->proxy->eliminated ||
            !qiPlayer::TakesPart(player->state)) {
            continue;
        }
        const FcVector& p = player->proxy->display_state.position;
        const float d = ApproxDistance(p, frame.position);
        if (d <= 60.0f || !InFront(frame, p)) {
            continue;
        }
        sCandidate c{player, 0.0f, 0.0f, 0.0f, d};
        if (!ProjectToHud(p, c.x, c.y, c.depth)) {
            continue;
        }
        candidates[count++] = c;
    }
    if (racers_running == 1) {
        std::stable_sort(candidates, candidates + count, [](const sCandidate& a, const sCandidate& b) {
            const bool ea = a.player->proxy->eliminated;
            const bool eb = b.player->proxy->eliminated;
            if (ea != eb) {
                return !ea;
            }
            return a.player->lap_data.overall_position < b.player->lap_data.overall_position;
        });
    } else {
        std::stable_sort(candidates, candidates + count,
                         [](const sCandidate& a, const sCandidate& b) { return a.depth < b.depth; });
    }
    FcFont* font = GetGameFonts().Get(1);
    const u32 first = count > 3 ? count - 3 : 0;
    // Markers of blades side by side would print over each other, and over
    // the centred message (the countdown digit, a lap record): each goes up
    // above whatever it would cover.
    sBox taken[4];
    u32 takenCount = 0;
    if (message_box.x1 > message_box.x0) {
        taken[takenCount++] = message_box;
    }
    for (u32 i = first; i < count; ++i) {
        const sCandidate& c = candidates[i];
        const float alpha = MarkerAlpha(c.distance);
        float colour[3];
        MarkerColour(*c.player, greyAI, colour);
        const FcString text = c.player->control_method == qiPlayer::kControlAI
                                  ? Localise("hud_position") + " " + Number(c.player->lap_data.overall_position)
                                  : c.player->profile.name;
        FontLook(font, colour, alpha, 0.75f);
        const float halfWidth = std::max(10.0f, (font != nullptr ? font->MeasureTextNarrow(text.GetChars()) : 0.0f) * 0.5f);
        sBox box{c.x - halfWidth - 2.0f, c.y - 44.0f, c.x + halfWidth + 2.0f, c.y - 7.0f};
        for (u32 pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (u32 k = 0; k < takenCount; ++k) {
                if (box.Overlaps(taken[k])) {
                    const float up = box.y1 - taken[k].y0 + 2.0f;
                    box.y0 -= up;
                    box.y1 -= up;
                    moved = true;
                }
            }
            if (!moved) {
                break;
            }
        }
        // One pushed out of the top of its view is left out.
        if (box.y0 < static_cast<float>(hudViewport.y)) {
            continue;
        }
        if (takenCount < 4) {
            taken[takenCount++] = box;
        }
        const float y = box.y1 + 7.0f;
        FontText(font, c.x, y - 42.0f, text, FcFont::kAlignCentre);
        FillTriangle(c.x - 10.0f, y - 17.0f, c.x + 10.0f, y - 17.0f, c.x, y - 7.0f, colour, alpha);
        if (report.markers < 3) {
            report.marker_alpha[report.markers] = alpha;
        }
        ++report.markers;
    }
    FontReset(font);
}

void qcRaceHud::DrawGhostMarker(const FsViewport&)
{
    if (ghost == nullptr) {
        return;
    }
    const FsCameraFrame& frame = camera_state.frame;
    const FcVector& p = ghost->display_state.position;
    const float d = ApproxDistance(p, frame.position);
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    if (d <= 60.0f || !InFront(frame, p) || !ProjectToHud(p, x, y, depth)) {
        return;
    }
    y -= 30.0f;
    const float alpha = MarkerAlpha(d);
    FcFont* font = GetGameFonts().Get(1);
    FontLook(font, kGold, alpha, 0.75f);
    FontText(font, x, y - 20.0f, Localise("best_lap"), FcFont::kAlignCentre);
    FontReset(font);
    FillTriangle(x - 10.0f, y - 17.0f, x + 10.0f, y - 17.0f, x, y - 7.0f, kGold, alpha);
    report.ghost_marker = true;
}

void qcRaceHud::DrawBehindArrow(sView& view, const FsViewport& hudViewport, u8 greyAI)
{
    const qcBladeProxy* behind = view.proxy->next_in_order;
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    if (behind == nullptr || behind == view.proxy || track == nullptr) {
        return;
    }
    const float length = track->ai_track_length;
    float gap = view.proxy->cursor.lap_distance - behind->cursor.lap_distance;
    if (length > 0.0f) {
        const float half = length * 0.5f;
        while (gap > half) {
            gap -= length;
        }
        while (gap < -half) {
            gap += length;
        }
    }
    const FsCameraFrame& frame = camera_state.frame;
    const FcVector& p = behind->display_state.position;
    if (!(gap * kDisplayScale > 0.0f && gap * kDisplayScale < 500.0f) || InFront(frame, p)) {
        return;
    }
    // Behind the camera: the horizontal place from the blade's bearing.
    const FcVector offset{p.x - frame.position.x, p.y - frame.position.y, p.z - frame.position.z};
    const float lateral = offset.Dot(frame.right);
    const float depth = std::max(std::fabs(offset.Dot(frame.forward)), 0.001f);
    const float tanHalf = frame.tan_half_fov != 0.0f ? frame.tan_half_fov : 1.0f;
    const float ndc = lateral / (depth * tanHalf);
    const float left = static_cast<float>(hudViewport.x);
    const float right = left + static_cast<float>(hudViewport.width);
    float x = left + (ndc + 1.0f) * 0.5f * static_cast<float>(hudViewport.width);
    const float u = 0.012f * static_cast<float>(hudViewport.height);
    const float base = static_cast<float>(hudViewport.y + hudViewport.height) - 2.0f * u;
    float colour[3] = {kGrey[0], kGrey[1], kGrey[2]};
    for (u32 i = 0; i < racer_count; ++i) {
        if (racers[i]->proxy == behind) {
            MarkerColour(*racers[i], greyAI, colour);
        }
    }
    const float alpha = std::min(std::max(1.0f - 0.002f * ApproxDistance(p, frame.position), 0.0f), 1.0f);
    float pts[3][2];
    if (x < left) {
        x = left;
        // Down and to the left.
        pts[0][0] = x;
        pts[0][1] = base + 2.0f * u;
        pts[1][0] = x + 2.8284f * u;
        pts[1][1] = base + 2.0f * u - 0.7071f * u;
        pts[2][0] = x + 0.7071f * u;
        pts[2][1] = base + 2.0f * u - 2.8284f * u;
    } else if (x > right) {
        x = right;
        pts[0][0] = x;
        pts[0][1] = base + 2.0f * u;
        pts[1][0] = x - 2.8284f * u;
        pts[1][1] = base + 2.0f * u - 0.7071f * u;
        pts[2][0] = x - 0.7071f * u;
        pts[2][1] = base + 2.0f * u - 2.8284f * u;
    } else {
        pts[0][0] = x - 2.0f * u;
        pts[0][1] = base;
        pts[1][0] = x + 2.0f * u;
        pts[1][1] = base;
        pts[2][0] = x;
        pts[2][1] = base + 2.0f * u;
    }
    FillTriangle(pts[0][0], pts[0][1], pts[1][0], pts[1][1], pts[2][0], pts[2][1], colour, alpha);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kLineStrip, FsPrimitiveList::kBlendAlpha);
    batch.SetColour(0.0f, 0.0f, 0.0f, alpha);
    for (u32 i = 0; i < 4; ++i) {
        batch.AddVertex(pts[i % 3][0], pts[i % 3][1], 0.5f);
    }
    batch.Flush();
    report.behind_arrow = true;
}

void qcRaceHud::DrawTrackMap(sView& view, float x, float y, float width, float height, u8 greyAI)
{
    report.map_drawn = true;
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    const qcAISegment* section = view.proxy->cursor.p_segment;
    if (section == nullptr || map.segment_count == 0 || !section->HasGeometry()) {
        return;
    }
    batch.End();
    FsViewport box;
    box.x = static_cast<s32>(x);
    box.y = static_cast<s32>(y);
    box.width = static_cast<s32>(width);
    box.height = static_cast<s32>(height);
    batch.Begin(box, FcTransform());

    // The window of segments around the viewer, and who is on it.
    u32 first = 0;
    u32 last = 0;
    const float t = view.proxy->cursor.t;
    qsHudTrackMap::FindWindow(*section, t, first, last);
    const auto onWindow = [first, last](const qcAISegment* s) {
        if (s == nullptr) {
            return false;
        }
        const u32 i = s->ring_index;
        return first <= last ? (i >= first && i <= last) : (i >= first || i <= last);
    };

    // Heading: the section's direction at the viewer turns to point up.
    FcVector a;
    FcVector b;
    section->EvaluatePoint(0.5f, 0.5f, 0.0f, a);
    section->EvaluatePoint(0.5f, 0.5f, 1.0f, b);
    const float theta = std::atan2(b.x - a.x, b.z - a.z);
    const float c = std::cos(-theta);
    const float s = std::sin(-theta);
    const FcVector viewer = qsHudTrackMap::ToMap(view.proxy->display_state.position);
    const float cx = width * 0.5f;
    const float cy = height * 0.5f;
    const auto place = [&](const FsPrimitiveVertex& in) {
        FsPrimitiveVertex out = in;
        const float px = in.x - viewer.x;
        const float py = in.y - viewer.y;
        out.x = (px * c - py * s) * 0.12f + cx;
        out.y = (px * s + py * c) * 0.12f + cy;
        return out;
    };
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const auto drawList = [&](const FsPrimitiveVertex* vertices, u32 count, u16 kind) {
        m_mapScratch.count = 0;
        if (!m_mapScratch.SetCapacity(count)) {
            return;
        }
        for (u32 i = 0; i < count; ++i) {
            m_mapScratch.Add(place(vertices[i]));
        }
        if (device != nullptr && count != 0) {
            FsPrimitiveList list;
            list.primitive_kind = kind;
            list.SetBlendAndCull(FsPrimitiveList::kBlendAlpha, FsPrimitiveList::kCullNone);
            list.vertices = m_mapScratch.items;
            list.vertex_count = count;
            device->DrawPrimitives(list);
        }
    };
    u32 parts[2][2] = {};
    const u32 partCount = map.WindowParts(first, last, parts);
    report.map_parts = partCount;
    for (u32 p = 0; p < partCount; ++p) {
        const u32 start = parts[p][0];
        const u32 count = std::min(parts[p][1], map.fill.count - start);
        drawList(map.fill.items + start, count, FsPrimitiveList::kTriangleStrip);
        for (const FcArray<FsPrimitiveVertex>& edge : map.edges) {
            drawList(edge.items + start / 2, count / 2, FsPrimitiveList::kLineStrip);
        }
    }
    if (map.has_start_line) {
        drawList(map.start_line, 4, FsPrimitiveList::kTriangleStrip);
    }

    // Arrows.
    const auto arrow = [&](const qcBladeProxy& proxy, const float colour[3]) {
        FcVector tip;
        FcVector backL;
        FcVector pos;
        FcVector backR;
        if (!qsHudTrackMap::MakeMapArrow(proxy, 100.0f, 100.0f, tip, backL, pos, backR)) {
            return;
        }
        const auto vertex = [](const FcVector& p, const float* col) {
            return FsPrimitiveVertex{p.x, p.y, 0.1f, col[0], col[1], col[2], 1.0f, 0.0f, 0.0f};
        };
        const float black[3] = {0.0f, 0.0f, 0.0f};
        const FsPrimitiveVertex fill[6] = {vertex(tip, colour), vertex(backL, colour), vertex(pos, colour),
                                           vertex(tip, colour), vertex(pos, colour),   vertex(backR, colour)};
        drawList(fill, 6, FsPrimitiveList::kTriangleList);
        const FsPrimitiveVertex outline[5] = {vertex(tip, black), vertex(backL, black), vertex(pos, black),
                                              vertex(backR, black), vertex(tip, black)};
        drawList(outline, 5, FsPrimitiveList::kLineStrip);
        ++report.map_arrows;
    };
    for (u32 i = 0; i < racer_count; ++i) {
        const qcClientPlayer* player = racers[i];
        const qcBladeProxy* proxy = player->proxy;
        if (proxy == nullptr || proxy->eliminated || !qiPlayer::TakesPart(player->state) ||
            !onWindow(proxy->cursor.p_segment)) {
            continue;
        }
        float colour[3];
        if (greyAI != 0 && player->profile.human == 0) {
            colour[0] = kGrey[0];
            colour[1] = kGrey[1];
            colour[2] = kGrey[2];
        } else {
            CharacterColour(player->profile.character, colour);
        }
        arrow(*proxy, colour);
    }
    if (ghost != nullptr && onWindow(ghost->cursor.p_segment)) {
        const float black[3] = {0.0f, 0.0f, 0.0f};
        arrow(*ghost, black);
    }
    batch.End();
    batch.Begin(m_screen, FcTransform());
}
