#include "sim/ai/qsAISegmentCursor.h"

#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"

#include <algorithm>
#include <cmath>

float GetLapLength()
{
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    return track != nullptr ? track->ai_track_length : 0.0f;
}

float SectionEndDistance(const qcAISegment& section)
{
    const float next = section.p_next->start_z;
    return section.start_z > next ? GetLapLength() : next;
}

float LapDistanceInSection(const qcAISegment& section, float t)
{
    return section.start_z + t * (SectionEndDistance(section) - section.start_z);
}

void qsAISegmentCursor::Update(const FcVector& p, float offsets[2], float& along)
{
    along = LocateInAISegments(p, p_segment, p_segment);
    const FcPlane* planes = p_segment->planes.items;
    const float d0 = planes[qcAISegment::kCeiling].Distance(p);
    const float d1 = planes[qcAISegment::kSideU0].Distance(p);
    const float d2 = planes[qcAISegment::kFloor].Distance(p);
    const float d3 = planes[qcAISegment::kSideU1].Distance(p);
    p_segment->FractionsToOffsets(d1 / (d1 + d3), d0 / (d0 + d2), along, offsets);
}

void UpdateTrackCursor(qsAISegmentCursor& cursor, const FcVector& p)
{
    if (cursor.p_segment == nullptr) {
        return;
    }
    float offsets[2];
    float along;
    cursor.Update(p, offsets, along);
    cursor.offset_x = offsets[0];
    cursor.offset_y = offsets[1];
    cursor.t = along;
    cursor.lap_distance = LapDistanceInSection(*cursor.p_segment, along);
}

float LocateInAISegments(const FcVector& p, qcAISegment*& section, const qcAISegment* start)
{
    // The walk keeps its direction: the end plane tested next is always the
    // one just passed, so each section is visited at most once.
    const qcAISegment* s = start;
    float a = 0.0f;
    float b = 0.0f;
    for (;;) {
        b = s->planes[qcAISegment::kEnd].Distance(p);
        if (b <= 0.0f) {
            s = s->p_next;
        } else {
            a = s->p_prev->planes[qcAISegment::kEnd].Distance(p);
            if (a > 0.0f) {
                s = s->p_prev;
            } else {
                section = const_cast<qcAISegment*>(s);
                return -a / (b - a);
            }
        }
        if (s == start) {
            section = const_cast<qcAISegment*>(start);
            return a / (b + a);
        }
    }
}

float FindNearestAISegment(const FcVector& p, qsAISegmentCursor& cursor)
{
    qcAISegment* const first = cursor.p_segment;
    qcAISegment* best = nullptr;
    float bestT = 0.0f;
    float bestDistance = 3.40282347e38f;
    if (first != nullptr) {
        qcAISegment* s = first;
        do {
            const float b = s->planes[qcAISegment::kEnd].Distance(p);
            const float a = s->p_prev->planes[qcAISegment::kEnd].Distance(p);
            if (b >= 0.0f && a < 0.0f) {
                const float t = -a / (b - a);
                FcVector centre;
                s->EvaluatePoint(0.5f, 0.5f, t, centre);
                const float distance = (centre - p).LengthSquared();
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = s;
                    bestT = t;
                }
            }
            s = s->p_next;
        } while (s != first);
    }
    cursor.p_segment = best;
    return best != nullptr ? bestT : 0.0f;
}

namespace {

// The index of the first start past a distance if the n sections shared the
// lap evenly; only a place to begin a search.
u32 GuessStart(float distance, float lap, u32 n)
{
    const float share = distance / lap * static_cast<float>(n);
    return share >= 0.0f && share < static_cast<float>(n) ? static_cast<u32>(share) + 1 : n;
}

// The first index of [lo, hi) whose start is not below (below holds for a
// leading run of the ascending starts), or hi: galloping out from guess, then
// halving.
template <typename Below>
u32 SearchStarts(const float* starts, u32 lo, u32 hi, u32 guess, Below below)
{
    if (lo >= hi) {
        return lo;
    }
    u32 at = guess < lo ? lo : guess < hi ? guess : hi - 1;
    if (below(starts[at])) {
        // Up: the answer is past at.
        for (u32 step = 1;; step *= 2) {
            if (hi - 1 == at) {
                return hi;
            }
            const u32 probe = hi - 1 - at > step ? at + step : hi - 1;
            if (!below(starts[probe])) {
                return static_cast<u32>(std::partition_point(starts + at + 1, starts + probe, below) - starts);
            }
            at = probe;
        }
    }
    // Down: the answer is at or before at.
    for (u32 step = 1; at > lo; step *= 2) {
        const u32 probe = at - lo > step ? at - step : lo;
        if (below(starts[probe])) {
            return static_cast<u32>(std::partition_point(starts + probe + 1, starts + at, below) - starts);
        }
        at = probe;
    }
    return lo;
}

}  // namespace

float FindAISegmentAtDistance(qsAISegmentCursor& cursor, qcAISegment* start, float distance)
{
    // Each walk stops once it is round the ring, so a distance outside 0..L
    // ends at the last section tried instead of walking for ever.
    // The lap length is looked up once for the walk (SectionEndDistance's).
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    const float lap = track != nullptr ? track->ai_track_length : 0.0f;
    const auto end = [lap](const qcAISegment& section) {
        const float next = section.p_next->start_z;
        return section.start_z > next ? lap : next;
    };
    // Through the track's section index when it holds start and the
    // distance lies within it: with every start ascending, the walk below
    // stops where two binary searches do.
    if (track != nullptr && start != nullptr) {
        const u32 n = track->section_ring.count;
        const u32 k = start->ring_index;
        const float* starts = track->section_starts.items;
        if (n >= 2 && k < n && track->section_ring[k] == start && distance >= starts[0] && distance <= lap &&
            starts[n - 1] <= lap) {
            // Forward: start itself when the distance is within its end,
            // else the first section after it whose end (the next start, or
            // the lap) reaches the distance.
            // The sections are about as long as each other, so the searches
            // go out from where an even share of the lap puts the distance.
            u32 j = k;
            if (k + 1 < n && distance > starts[k + 1]) {
                // The first start from k + 2 on that reaches the distance
                // ends the section before it, which starts below it.
                j = SearchStarts(starts, k + 2, n, GuessStart(distance, lap, n),
                                 [distance](float z) { return z < distance; }) -
                    1;
            } else if (starts[k] > distance) {
                // Back: the last section before start that starts at or
                // before the distance (the first one does).
                j = SearchStarts(starts, 0, k, GuessStart(distance, lap, n),
                                 [distance](float z) { return z <= distance; }) -
                    1;
            }
            qcAISegment* s = track->section_ring[j];
            cursor.p_segment = s;
            return (distance - s->start_z) / (end(*s) - s->start_z);
        }
    }
    qcAISegment* s = start;
    while (distance > end(*s) && s->p_next != start) {
        s = s->p_next;
    }
    qcAISegment* const turn = s;
    while (s->start_z > distance && s->p_prev != turn) {
        s = s->p_prev;
    }
    cursor.p_segment = s;
    return (distance - s->start_z) / (end(*s) - s->start_z);
}

void PointAtTrackDistance(qsAISegmentCursor& cursor, float distance, const float offsets[2], FcVector& out)
{
    const float t = FindAISegmentAtDistance(cursor, cursor.p_segment, distance);
    cursor.p_segment->PointAtOffsets(offsets[0], offsets[1], t, out);
}

float WrapTrackDistance(float distance)
{
    // By remainder: a look-ahead longer than a lap, or a distance a lap or
    // more behind, still lands on the lap.
    const float length = GetLapLength();
    if (!(length > 0.0f) || (distance >= 0.0f && distance <= length)) {
        return distance;
    }
    float wrapped = std::fmod(distance, length);
    if (wrapped < 0.0f) {
        wrapped += length;
    }
    return wrapped;
}
