/*
 * Paints a track's AI sections, seen from above, into an ARGB pixel buffer. Draw is the way in: it
 * checks that the track has sections, lets Frame fix the scale and allocate the image, then runs
 * the drawing passes, where a later pass paints over an earlier one. The passes get world points
 * from EvaluatePoint or PointAtTrackDistance and hand them to Line and Quad, which convert them
 * with ToPicture and set pixels through Plot. Those helpers depend on the members that Frame sets,
 * so no pass may run before it.
 */
#include "tools/trackplot/TrackPicture.h"

#include "server/ai/AIDriverSupport.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kBackground = 0xFF1C281C;
constexpr std::uint32_t kWall = 0xFFFF9020;
constexpr std::uint32_t kCentre = 0xFFE0D040;
constexpr std::uint32_t kRacingLine = 0xFF30E040;
constexpr std::uint32_t kSecondLine = 0xFF30D0E0;
constexpr std::uint32_t kObstacle = 0xFFE02020;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr float kMargin = 12.0f;
// Along a driving line, a point every this many world units.
constexpr float kLineStep = 2.0f;
// A strip's finish sections.
constexpr u32 kFinishSectionFlag = 4;

// Packs an opaque colour. Each channel is clamped before it is cut to a whole number, so a tint
// may push a channel past the range: 360 becomes 255 and does not spill into the neighbouring
// channel's bits.
std::uint32_t Rgb(float r, float g, float b)
{
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Every AI section in ring order, from the first segment's first.
template <typename Visit>
void ForEachSection(const qcCommonTrack& track, Visit visit)
{
    const qcTrackSegment* first = track.GetFirstSegment();
    const qcAISegment* start = first != nullptr ? first->GetFirstAISegment() : nullptr;
    const qcAISegment* section = start;
    // Bounds the walk at a million sections, in case the links run into a loop that never comes
    // back to start.
    u32 guard = 0;
    while (section != nullptr && guard++ < 1000000) {
        if (section->HasGeometry()) {
            visit(*section);
        }
        section = section->p_next;
        // Tested after the step forward, since section equals start on the first pass too. A null
        // link also ends the walk, so an open chain is accepted.
        if (section == start) {
            break;
        }
    }
}

}  // namespace

TrackPicture::Point TrackPicture::ToPicture(const FcVector& world) const
{
    // The z term is turned round because picture rows count downwards: the highest z lands on row
    // 12, just inside the margin, and lower z further down. With a scale of 2, a point 100 units
    // right of m_minX gets x = 212.
    return {kMargin + (world.x - m_minX) * m_scale, kMargin + (m_maxZ - world.z) * m_scale};
}

void TrackPicture::Plot(int x, int y, std::uint32_t argb)
{
    // Pixels outside the picture are dropped here, so Line and Quad need no clipping of their own.
    // The signs are tested before the casts, as a negative number would turn into a huge unsigned
    // one.
    if (x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < m_image.width &&
        static_cast<std::uint32_t>(y) < m_image.height) {
        m_image.argb[static_cast<size_t>(y) * m_image.width + static_cast<size_t>(x)] = argb;
    }
}

// Stamps a disc of the given width, in pixels, at points along the segment. When a and b are the
// same point the result is a single round dot, which the obstacle and grid markers rely on.
void TrackPicture::Line(const FcVector& a, const FcVector& b, float width, std::uint32_t argb)
{
    const Point p = ToPicture(a);
    const Point q = ToPicture(b);
    const float length = std::hypot(q.x - p.x, q.y - p.y);
    // Stamps lie at most half a pixel apart, so the stroke has no gaps: a length of 10 gives 20
    // steps and 21 stamps. The minimum of 1 keeps the division by steps valid when the length is
    // zero.
    const int steps = std::max(1, static_cast<int>(std::ceil(length * 2.0f)));
    const float r = width * 0.5f;
    const int reach = static_cast<int>(std::ceil(r));
    for (int s = 0; s <= steps; ++s) {
        const float f = static_cast<float>(s) / static_cast<float>(steps);
        const float cx = p.x + (q.x - p.x) * f;
        const float cy = p.y + (q.y - p.y) * f;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const float px = std::floor(cx) + static_cast<float>(dx) + 0.5f;
                const float py = std::floor(cy) + static_cast<float>(dy) + 0.5f;
                // Distance is measured from the pixel's middle to the exact stamp centre. The
                // floor of 0.25 gives strokes thinner than one pixel the same radius as a stroke
                // of width 1.
                if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= std::max(r * r, 0.25f)) {
                    Plot(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)), argb);
                }
            }
        }
    }
}

// Fills a four-cornered shape by testing each pixel of its bounding box. The corners must follow
// the outline in order and form a convex shape, because the side test cannot describe any other.
void TrackPicture::Quad(const FcVector (&corners)[4], std::uint32_t argb)
{
    Point p[4];
    float lo[2] = {1e30f, 1e30f};
    float hi[2] = {-1e30f, -1e30f};
    for (int i = 0; i < 4; ++i) {
        p[i] = ToPicture(corners[i]);
        lo[0] = std::min(lo[0], p[i].x);
        lo[1] = std::min(lo[1], p[i].y);
        hi[0] = std::max(hi[0], p[i].x);
        hi[1] = std::max(hi[1], p[i].y);
    }
    // A pixel is inside when it lies on the same side of every edge (either
    // winding).
    for (int y = static_cast<int>(std::floor(lo[1])); y <= static_cast<int>(std::ceil(hi[1])); ++y) {
        for (int x = static_cast<int>(std::floor(lo[0])); x <= static_cast<int>(std::ceil(hi[0])); ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            int positive = 0;
            int negative = 0;
            for (int i = 0; i < 4; ++i) {
                const Point& a = p[i];
                const Point& b = p[(i + 1) % 4];
                // Cross product of the edge with the vector from its start to the pixel's middle;
                // the sign tells the side. For an edge from (0,0) to (10,0) and a pixel middle at
                // (4.5,2.5) it is 10 * 2.5 = 25, so positive.
                const float side = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
                // A zero counts for both signs, so a pixel exactly on an edge is still filled and
                // neighbouring quads leave no seam between them.
                positive += side >= 0.0f ? 1 : 0;
                negative += side <= 0.0f ? 1 : 0;
            }
            if (positive == 4 || negative == 4) {
                Plot(x, y, argb);
            }
        }
    }
}

// Measures the track and sets up the scale and the image. The members are written only after the
// checks pass, so a refused track leaves an earlier picture as it was.
bool TrackPicture::Frame(const qcCommonTrack& track, std::string& error)
{
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    u32 sections = 0;
    ForEachSection(track, [&](const qcAISegment& section) {
        for (float u : {0.0f, 1.0f}) {
            FcVector p;
            // The first argument of EvaluatePoint runs across the section, 0 and 1 being its two
            // walls, and the third runs along it. Only the start of each section is measured here.
            section.EvaluatePoint(u, 1.0f, 0.0f, p);
            const float v[3] = {p.x, p.y, p.z};
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], v[axis]);
                hi[axis] = std::max(hi[axis], v[axis]);
            }
        }
        ++sections;
    });
    // Extents in x and z must be greater than zero, since the scale divides by the larger of them.
    // Height is not tested: a flat track is valid, and DrawFloorAndWalls allows for it.
    if (sections < 3 || !std::isfinite(lo[0]) || !std::isfinite(hi[2]) || !(hi[0] > lo[0]) || !(hi[2] > lo[2])) {
        error = "the track has no ring of AI sections to draw";
        return false;
    }
    const float inner = static_cast<float>(m_size) - 2.0f * kMargin;
    // One scale serves both axes, so shapes keep their proportions. For size 1024 the inner side
    // is 1000; a track 500 by 250 units gets scale 2 and an image of 1024 by 524. The size must
    // exceed twice the margin, or the scale is not positive.
    m_scale = inner / std::max(hi[0] - lo[0], hi[2] - lo[2]);
    m_minX = lo[0];
    m_maxZ = hi[2];
    m_lowest = lo[1];
    m_highest = hi[1];
    m_image.width = static_cast<std::uint32_t>(std::ceil((hi[0] - lo[0]) * m_scale + 2.0f * kMargin));
    m_image.height = static_cast<std::uint32_t>(std::ceil((hi[2] - lo[2]) * m_scale + 2.0f * kMargin));
    m_image.argb.assign(static_cast<size_t>(m_image.width) * m_image.height, kBackground);
    return true;
}

void TrackPicture::DrawFloorAndWalls(const qcCommonTrack& track)
{
    // At least 1, so that a flat track does not divide by zero.
    const float span = std::max(m_highest - m_lowest, 1.0f);
    ForEachSection(track, [&](const qcAISegment& section) {
        FcVector corners[4];
        section.EvaluatePoint(0.0f, 1.0f, 0.0f, corners[0]);
        section.EvaluatePoint(1.0f, 1.0f, 0.0f, corners[1]);
        section.EvaluatePoint(1.0f, 1.0f, 1.0f, corners[2]);
        section.EvaluatePoint(0.0f, 1.0f, 1.0f, corners[3]);
        const float height = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) * 0.25f;
        // Runs from 80 at the lowest point to 170 at the highest. With heights from 0 to 30, a
        // section whose corners average 10 gets 80 + 90 * 10 / 30 = 110.
        const float grey = 80.0f + 90.0f * (height - m_lowest) / span;
        float r = grey;
        float g = grey;
        float b = grey;
        // The tints add up when a section carries several flags; Rgb cuts off the excess.
        if ((section.flags & kFreeSectionFlag) != 0) {
            b += 70.0f;
        }
        if ((section.flags & kMoodSectionFlag) != 0) {
            r += 60.0f;
            b += 60.0f;
        }
        if ((section.flags & kFinishSectionFlag) != 0) {
            r += 60.0f;
            g += 60.0f;
            b += 60.0f;
        }
        Quad(corners, Rgb(r, g, b));
    });
    // A second walk, after all floors are filled, because a neighbour's floor would otherwise
    // cover part of the walls and the centre line.
    ForEachSection(track, [&](const qcAISegment& section) {
        for (float u : {0.0f, 1.0f}) {
            FcVector a;
            FcVector b;
            section.EvaluatePoint(u, 1.0f, 0.0f, a);
            section.EvaluatePoint(u, 1.0f, 1.0f, b);
            Line(a, b, 2.0f, kWall);
        }
        FcVector a;
        FcVector b;
        section.EvaluatePoint(0.5f, 1.0f, 0.0f, a);
        section.EvaluatePoint(0.5f, 1.0f, 1.0f, b);
        Line(a, b, 1.0f, kCentre);
    });
}

void TrackPicture::DrawLines(const qcCommonTrack& track, const qcServerTrack& server)
{
    const float lap = track.ai_track_length;
    // Converts the step from world units to the track distance in which ai_track_length and the
    // samples are measured.
    const float step = kLineStep * TrackDistanceScale;
    for (u32 l = server.best_lines.count; l-- > 0;) {
        const qcAIDrivingLine* line = server.best_lines[l];
        if (line == nullptr) {
            continue;
        }
        qsAISegmentCursor cursor;
        cursor.p_segment = track.GetFirstSegment()->GetFirstAISegment();
        FcVector previous;
        bool first = true;
        for (float d = 0.0f; d <= lap; d += step) {
            float offsets[2];
            // Holds the offsets half a step short of the lap's end. With a lap of 1000 and a step
            // of 2, the last point takes its offsets from 999 instead of 1000.
            line->SampleOffsets(std::min(d, lap - step * 0.5f), offsets);
            FcVector p;
            PointAtTrackDistance(cursor, WrapTrackDistance(d), offsets, p);
            if (!first) {
                Line(previous, p, 1.5f, l == 0 ? kRacingLine : kSecondLine);
            }
            previous = p;
            first = false;
        }
    }
}

void TrackPicture::DrawObstacles(const qcCommonTrack& track, const qcServerTrack& server)
{
    qsAISegmentCursor cursor;
    cursor.p_segment = track.GetFirstSegment()->GetFirstAISegment();
    for (const qcTrackSegment* segment : track.segments) {
        for (const qcAIAvoidanceKnowledge& box : segment->obstacles) {
            // The box on the floor: its lateral range at its two ends, at
            // the racing line's height there.
            float line[2] = {0.0f, 0.0f};
            // The height is read once, at min_z, and used for all four corners. Without a racing
            // line it stays 0.
            if (server.best_lines.count != 0 && server.best_lines[0] != nullptr) {
                server.best_lines[0]->SampleOffsets(box.min_z, line);
            }
            const float offsets[4][2] = {
                {box.min_x, line[1]}, {box.max_x, line[1]}, {box.max_x, line[1]}, {box.min_x, line[1]}};
            // Pairs with offsets by index, so that the corners go round the outline as Quad needs:
            // both sides at min_z, then back across at max_z.
            const float at[4] = {box.min_z, box.min_z, box.max_z, box.max_z};
            FcVector corners[4];
            for (int i = 0; i < 4; ++i) {
                PointAtTrackDistance(cursor, WrapTrackDistance(at[i]), offsets[i], corners[i]);
            }
            Quad(corners, kObstacle);
            // Seen whole, a box may be smaller than a pixel: a dot marks it.
            Line((corners[0] + corners[2]) * 0.5f, (corners[0] + corners[2]) * 0.5f, 4.0f, kObstacle);
        }
    }
}

void TrackPicture::DrawStart(const qcCommonTrack& track, const qcServerTrack* server)
{
    qsAISegmentCursor cursor;
    cursor.p_segment = track.GetFirstSegment()->GetFirstAISegment();
    // The search moves the cursor to the section holding the start line and answers how far along
    // that section it lies, which is why the section is tested again below.
    const float t = FindAISegmentAtDistance(cursor, cursor.p_segment, track.ai_start_finish_z);
    if (cursor.p_segment != nullptr && cursor.p_segment->HasGeometry()) {
        FcVector a;
        FcVector b;
        cursor.p_segment->EvaluatePoint(0.0f, 1.0f, t, a);
        cursor.p_segment->EvaluatePoint(1.0f, 1.0f, t, b);
        Line(a, b, 3.0f, kWhite);
    }
    if (server != nullptr) {
        for (const qcServerTrack::sGridPlace& place : server->grid_places) {
            Line(place.position, place.position, 4.0f, kWhite);
        }
    }
}

bool TrackPicture::Draw(const qcCommonTrack& track, const qcServerTrack* server, std::string& error)
{
    // The passes follow these two pointers without testing them, so this check must come first.
    if (track.GetFirstSegment() == nullptr || track.GetFirstSegment()->GetFirstAISegment() == nullptr) {
        error = "the track has no AI sections to draw";
        return false;
    }
    if (!Frame(track, error)) {
        return false;
    }
    DrawFloorAndWalls(track);
    // Without a server track the floor, walls, centre line and start line are still drawn. Driving
    // lines come after the obstacles, so a line crossing a box remains visible.
    if (server != nullptr) {
        DrawObstacles(track, *server);
        DrawLines(track, *server);
    }
    DrawStart(track, server);
    return true;
}
