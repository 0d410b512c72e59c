/*
 * Turns a track's two edges into vertex strips for the HUD map, and works out which stretch of
 * them to draw and where a blade's arrow goes. BuildTrackMap samples both sides of the sections,
 * hands the points to Build and then places the start line. FindWindow walks the section links to
 * a pair of ring indexes, which WindowParts turns into vertex ranges of the fill. Those ranges
 * depend on the pair layout Build writes and on segment_count, so the two have to change together.
 */
#include "client/hud/qsHudTrackMap.h"

#include "blades/qcBladeProxy.h"
#include "core/maths/FcQuaternion.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"

#include <cmath>

namespace {

const float kMapGold[3] = {0.992157f, 0.784314f, 0.003922f};

FsPrimitiveVertex MapVertex(const FcVector& p, const float colour[3])
{
    FsPrimitiveVertex v;
    v.x = p.x;
    v.y = p.y;
    // The depth is the same for every map vertex; p.z is ignored.
    v.z = 0.1f;
    v.r = colour[0];
    v.g = colour[1];
    v.b = colour[2];
    v.a = 1.0f;
    return v;
}

// A narrow stretch would vanish on the map: both edges move apart along the
// line joining them until they are kMinWidth apart.
void Widen(FcVector& a, FcVector& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length >= qsHudTrackMap::kMinWidth) {
        return;
    }
    const float mx = (a.x + b.x) * 0.5f;
    const float my = (a.y + b.y) * 0.5f;
    // Coincident edges have no joining line to follow, so they part along x; dividing by their
    // zero length would give no usable direction.
    float ux = 1.0f;
    float uy = 0.0f;
    if (length > 0.0f) {
        ux = dx / length;
        uy = dy / length;
    }
    // Half the minimum goes to each side of the midpoint, so the centre line stays put: edges at x
    // = 0 and x = 10 end at -20 and 30.
    const float half = qsHudTrackMap::kMinWidth * 0.5f;
    a.x = mx - ux * half;
    a.y = my - uy * half;
    b.x = mx + ux * half;
    b.y = my + uy * half;
}

}  // namespace

bool qsHudTrackMap::Build(const FcVector* leftEdges, const FcVector* rightEdges, u32 segments, bool stripTrack)
{
    // Everything is emptied first and segment_count is set again only after the last vertex, so
    // after a failed build WindowParts finds nothing to draw.
    fill.count = 0;
    edges[0].count = 0;
    edges[1].count = 0;
    segment_count = 0;
    strip = stripTrack;
    const u32 n = segments < kMaxSegments ? segments : kMaxSegments;
    if (n == 0 || leftEdges == nullptr || rightEdges == nullptr) {
        return false;
    }
    // There are n + 1 pairs, one more than the segments. The room is secured here because the
    // results of the Add calls below are not looked at.
    if (!fill.SetCapacity(2 * n + 2) || !edges[0].SetCapacity(n + 1) || !edges[1].SetCapacity(n + 1)) {
        return false;
    }
    const float black[3] = {0.0f, 0.0f, 0.0f};
    // Pair p of the fill holds segment p (strip) or p - 1 (circuit, pair 0
    // the last segment's); the strip's extra pair repeats its last segment.
    for (u32 p = 0; p <= n; ++p) {
        // With n = 3 a strip track's pairs hold segments 0, 1, 2, 2 and a circuit's hold 2, 0, 1,
        // 2. Either way pairs p and p + 1 exist for each segment p, which WindowParts relies on.
        u32 segment = 0;
        if (stripTrack) {
            segment = p < n ? p : n - 1;
        } else {
            segment = p == 0 ? n - 1 : p - 1;
        }
        FcVector a = ToMap(leftEdges[segment]);
        FcVector b = ToMap(rightEdges[segment]);
        Widen(a, b);
        fill.Add(MapVertex(a, kMapGold));
        fill.Add(MapVertex(b, kMapGold));
        edges[0].Add(MapVertex(a, black));
        edges[1].Add(MapVertex(b, black));
    }
    segment_count = n;
    return true;
}

void qsHudTrackMap::SetStartLine(const FcVector corners[4])
{
    const float black[3] = {0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < 4; ++i) {
        start_line[i] = MapVertex(ToMap(corners[i]), black);
    }
    has_start_line = true;
}

bool qsHudTrackMap::BuildTrackMap(const qcCommonTrack& track, bool stripTrack)
{
    // Cut to the same limit as in Build, so that the temporary arrays hold no more than it will
    // use.
    const u32 n = track.section_ring.count < kMaxSegments ? track.section_ring.count : kMaxSegments;
    FcArray<FcVector> left;
    FcArray<FcVector> right;
    if (n == 0 || !left.SetCapacity(n) || !right.SetCapacity(n)) {
        return false;
    }
    for (u32 i = 0; i < n; ++i) {
        const qcAISegment* section = track.section_ring[i];
        FcVector a;
        FcVector b;
        // A section without geometry still adds a pair, so that index i remains the section's
        // place in the ring.
        if (section->HasGeometry()) {
            section->EvaluatePoint(0.0f, 0.5f, 0.0f, a);
            section->EvaluatePoint(1.0f, 0.5f, 0.0f, b);
        }
        left.Add(a);
        right.Add(b);
    }
    if (!Build(left.items, right.items, n, stripTrack)) {
        return false;
    }
    // The start line: the start/finish coordinate, or the section after the
    // last run of sections flagged as before the line.
    const u32 total = track.section_ring.count;
    float z0 = track.ai_start_finish_z;
    // Going down from the end finds the last flagged section first. The remainder wraps its
    // successor: with 100 sections and number 99 flagged, the line is at the start of section 0.
    for (u32 k = total; k-- > 0;) {
        if ((track.section_ring[k]->flags & 0x10u) != 0) {
            z0 = track.section_ring[(k + 1) % total]->start_z;
            break;
        }
    }
    // Cleared before the early returns below, which keep the map and report success but must not
    // leave a previous track's line showing.
    has_start_line = false;
    if (track.ai_track_length <= 0.0f) {
        return true;
    }
    // Distances past z0 of the quad's near and far side, making it a quarter of a track unit deep.
    const float along[2] = {10.0f / 120.0f, 40.0f / 120.0f};
    FcVector corners[4];
    for (u32 i = 0; i < 2; ++i) {
        // Either side may lie past the end of the track: with length 100 and z0 = 99.9 the far
        // side comes to about 0.23. fmod keeps the sign of its first argument, so a negative
        // coordinate needs the length added.
        float d = std::fmod(z0 + along[i], track.ai_track_length);
        if (d < 0.0f) {
            d += track.ai_track_length;
        }
        qsAISegmentCursor cursor;
        const float t = FindAISegmentAtDistance(cursor, track.section_ring[0], d);
        if (cursor.p_segment == nullptr || !cursor.p_segment->HasGeometry()) {
            return true;
        }
        cursor.p_segment->EvaluatePoint(0.0f, 0.5f, t, corners[i * 2]);
        cursor.p_segment->EvaluatePoint(1.0f, 0.5f, t, corners[i * 2 + 1]);
    }
    // Strip order: near left, near right, far left, far right.
    SetStartLine(corners);
    return true;
}

// Segment s lies between pairs s and s + 1, so a window takes one pair more than its segments: 3
// to 5 gives {6, 8}, which is pairs 3 to 6. With n = 10, 8 to 1 wraps into {16, 6} and {0, 6}.
// Clamping last to n - 1 keeps the range inside the 2n + 2 vertices.
u32 qsHudTrackMap::WindowParts(u32 first, u32 last, u32 parts[2][2]) const
{
    const u32 n = segment_count;
    if (n == 0 || first >= n) {
        return 0;
    }
    if (last >= n) {
        last = n - 1;
    }
    if (first <= last) {
        parts[0][0] = 2 * first;
        parts[0][1] = 2 * (last - first + 2);
        return 1;
    }
    // Across the end of the track: up to the end, then from the start.
    parts[0][0] = 2 * first;
    parts[0][1] = 2 * (n - first + 1);
    parts[1][0] = 0;
    parts[1][1] = 2 * (last + 2);
    return 2;
}

void qsHudTrackMap::FindWindow(const qcAISegment& section, float t, u32& first, u32& last)
{
    const qcAISegment* back = &section;
    // The part of the section already behind the viewer counts towards the reach. With sections of
    // length 5 and t = 0.5 the sum runs 2.5, 7.5, 12.5, 17.5, so the walk takes three sections
    // back.
    float behind = t * section.length;
    for (u32 guard = 0; behind < kWindowReach && back->p_prev != nullptr && guard < 4096; ++guard) {
        back = back->p_prev;
        behind += back->length;
        // Back at the start means the whole loop has been walked; the guard ends a walk whose
        // links never return to it.
        if (back == &section) {
            break;
        }
    }
    const qcAISegment* ahead = &section;
    float forward = (1.0f - t) * section.length;
    for (u32 guard = 0; forward < kWindowReach && ahead->p_next != nullptr && guard < 4096; ++guard) {
        ahead = ahead->p_next;
        forward += ahead->length;
        if (ahead == &section) {
            break;
        }
    }
    first = back->ring_index;
    last = ahead->ring_index;
    // A loop shorter than the window's two reaches: the walks overlap on
    // its far side, and the window from the one's end to the other's would
    // be that far side alone. The whole loop is on the map instead.
    float loop = 0.0f;
    u32 sections = 0;
    const qcAISegment* s = &section;
    // Measures the loop once round. On an open track s becomes null and the ends found above
    // stand.
    for (u32 guard = 0; s != nullptr && guard < 4096; ++guard) {
        loop += s->length;
        ++sections;
        s = s->p_next;
        if (s == &section) {
            // Take five sections of length 5 with the viewer in the middle of number 2: the walks
            // end at 4 and 0, a window of just those two. The loop of 25 is under the limit of
            // about 28.3, so the result becomes 0 to 4.
            if (loop <= 2.0f * kWindowReach) {
                const qcAISegment* lowest = &section;
                for (const qcAISegment* k = section.p_next; k != &section; k = k->p_next) {
                    lowest = k->ring_index < lowest->ring_index ? k : lowest;
                }
                first = lowest->ring_index;
                last = first + sections - 1;
            }
            break;
        }
    }
}

bool qsHudTrackMap::MakeMapArrow(const qcBladeProxy& proxy, float width, float length, FcVector& tip, FcVector& backL,
                                 FcVector& position, FcVector& backR)
{
    FcVector forward;
    FcQuaternion::RotateVector(forward, FcVector{0.0f, 0.0f, 1.0f}, proxy.display_state.orientation);
    // Height is dropped and z negated as in ToMap, so the heading matches the map's positions.
    FcVector d{forward.x, -forward.z, 0.0f};
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    // Returns before the outputs are written, so the caller must not use them after false.
    if (l <= 0.0f) {
        return false;
    }
    // Pitch shortens the flat part of the heading; without this a climbing blade would get a
    // smaller arrow.
    d.x /= l;
    d.y /= l;
    const FcVector pos = ToMap(proxy.display_state.position);
    const float halfWidth = 0.5f * width;
    // The heading turned a quarter: for heading (0, 1), length 10 and width 4 at the origin, the
    // tip is (0, 10), backL (-2, -2) and backR (2, -2).
    const FcVector perp{-d.y, d.x, 0.0f};
    tip = FcVector{pos.x + d.x * length, pos.y + d.y * length, 0.0f};
    backL = FcVector{pos.x - 0.2f * length * d.x + halfWidth * perp.x, pos.y - 0.2f * length * d.y + halfWidth * perp.y,
                     0.0f};
    backR = FcVector{pos.x - 0.2f * length * d.x - halfWidth * perp.x, pos.y - 0.2f * length * d.y - halfWidth * perp.y,
                     0.0f};
    position = pos;
    return true;
}
