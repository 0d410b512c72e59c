/*
 * Draws a flat map of the race in two stages. The track's sections are sampled once into a closed
 * line with its bounds, and each drawn frame then scales those bounds to the display and lays the
 * blade markers and place numbers on top. The line and the markers go through the same mapping, so
 * they agree as long as both are given in world x and z. An empty line is the sign that there is
 * nothing to draw.
 */
#include "client/session/qcRaceOverview.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/qcGUI.h"
#include "gui/qsGameFonts.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"

#include <algorithm>
#include <cstdio>

namespace {

// The blades' marker colours, by keyframe entry.
constexpr float kBladeColours[qsServerKeyframe::kMaxBlades][3] = {
    {0.99f, 0.8f, 0.16f}, {0.3f, 0.7f, 1.0f}, {1.0f, 0.35f, 0.3f}, {0.4f, 0.9f, 0.4f},
    {0.85f, 0.5f, 1.0f},  {1.0f, 0.6f, 0.2f}, {0.3f, 0.9f, 0.9f},  {0.9f, 0.9f, 0.9f},
};

}  // namespace

void qcRaceOverview::TakeTrack()
{
    // Cleared before the track is looked up, so that without a current track no line of an earlier
    // one stays behind.
    m_line.clear();
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    if (track == nullptr) {
        return;
    }
    for (const qcAISegment* section : track->section_ring) {
        if (section == nullptr) {
            continue;
        }
        FcVector point;
        section->EvaluatePoint(0.5f, 1.0f, 0.0f, point);
        // Each section gives one point and its height is dropped, so the line is as fine as the
        // track has sections.
        m_line.push_back({point.x, point.z});
    }
    if (m_line.empty()) {
        return;
    }
    // Repeating the first point closes the loop when the line is drawn as a strip. It comes after
    // the empty test because front() needs an element.
    m_line.push_back(m_line.front());
    // The bounds start from a real point, not from zero, or a track far from the origin would be
    // fitted together with the empty space between.
    m_minX = m_maxX = m_line.front().x;
    m_minZ = m_maxZ = m_line.front().z;
    for (const sPoint& p : m_line) {
        m_minX = std::min(m_minX, p.x);
        m_maxX = std::max(m_maxX, p.x);
        m_minZ = std::min(m_minZ, p.z);
        m_maxZ = std::max(m_maxZ, p.z);
    }
}

void qcRaceOverview::Draw(const qsServerKeyframe& keyframe, const u8 places[qsServerKeyframe::kMaxBlades], u32 laps,
                          bool racing) const
{
    // Without a centre line there is a 3D picture (or nothing to plan).
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device == nullptr || m_line.empty()) {
        return;
    }
    const float w = static_cast<float>(device->GetWidth());
    const float h = static_cast<float>(device->GetHeight());
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(device->GetViewport(), FcTransform());
    const float ground[3] = {0.02f, 0.03f, 0.07f};
    // The ground covers the whole screen and so has to be drawn before the line and the markers.
    DrawQuad(ground, 0.0f, 0.0f, w, h, 1.0f, nullptr);

    // The plan fits the screen below the title line, x to the right, z up.
    const float margin = 48.0f;
    // The floor of 1 keeps the divisions below from dividing by zero when all points share an x or
    // a z.
    const float spanX = std::max(m_maxX - m_minX, 1.0f);
    const float spanZ = std::max(m_maxZ - m_minZ, 1.0f);
    // The smaller scale serves both axes, so the track keeps its proportions. On a 1280 by 720
    // screen, spans of 1000 and 500 give 1.184 and 1.2, and 1.184 is used.
    const float scale = std::min((w - 2.0f * margin) / spanX, (h - 2.0f * margin - 24.0f) / spanZ);
    const float left = (w - spanX * scale) * 0.5f;
    // This is the screen height of m_minZ; toScreen subtracts from it because screen y grows
    // downwards. In the same example the plan runs from y 76 to 668, sitting 24 pixels nearer the
    // bottom to leave room for the title.
    const float bottom = h - (h - 24.0f - spanZ * scale) * 0.5f;
    auto toScreen = [&](float x, float z, float& sx, float& sy) {
        sx = left + (x - m_minX) * scale;
        sy = bottom - (z - m_minZ) * scale;
    };
    if (m_line.size() > 1) {
        batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kLineStrip, FsPrimitiveList::kBlendOff);
        batch.SetColour(0.45f, 0.55f, 0.75f, 1.0f);
        for (const sPoint& p : m_line) {
            float sx = 0.0f;
            float sy = 0.0f;
            toScreen(p.x, p.z, sx, sy);
            batch.AddVertex(sx + 0.5f, sy + 0.5f, 0.0f);
        }
        batch.Flush();
    }
    // The second test bounds the index by the size of the colour table, whatever count the
    // keyframe carries.
    for (u32 i = 0; i < keyframe.blade_count && i < qsServerKeyframe::kMaxBlades; ++i) {
        float sx = 0.0f;
        float sy = 0.0f;
        toScreen(keyframe.blades[i].position.x, keyframe.blades[i].position.z, sx, sy);
        DrawQuad(kBladeColours[i], sx - 3.0f, sy - 3.0f, 7.0f, 7.0f, 1.0f, nullptr);
    }

    qsGameFonts& fonts = GetGameFonts();
    if (FcFont* font = fonts.Get(1)) {
        char line[64];
        if (!racing) {
            std::snprintf(line, sizeof line, "On the grid  -  %u laps", laps);
        } else {
            std::snprintf(line, sizeof line, "Race time %.1f s  -  %u laps", static_cast<double>(keyframe.server_time),
                          laps);
        }
        font->DrawText(16.0f, 12.0f, line, 0);
        for (u32 i = 0; i < keyframe.blade_count && i < qsServerKeyframe::kMaxBlades; ++i) {
            if (places[i] == 0) {
                continue;
            }
            std::snprintf(line, sizeof line, "%u", places[i]);
            font->colour[0] = kBladeColours[i][0];
            font->colour[1] = kBladeColours[i][1];
            font->colour[2] = kBladeColours[i][2];
            // The row follows the place and not the keyframe entry: place 1 is at y 40 and place 3
            // at y 80. Blades given the same place would be drawn over each other.
            font->DrawText(w - 24.0f, 40.0f + 20.0f * static_cast<float>(places[i] - 1), line, FcFont::kAlignRight);
            font->Flush();
        }
    }
    FlushGameFonts(fonts);
    batch.End();
}
