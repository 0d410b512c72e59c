#include "tools/mkcontent/tracks/AITrackMarks.h"

#include "server/ai/AIDriverSupport.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tools/mkcontent/tracks/RidgewayTrack.h"

#include <cstring>

namespace {

using Stretch = AITrackMarkSet::Stretch;
using Box = AITrackMarkSet::Box;

// The oval: the mood on the main straight after the start line, the free
// stretch on the back straight, boxes on both straights and in the first
// half circle. The strip: the mood and a free stretch on the strip, boxes
// on it and on the return road, and nothing to avoid from the grid to 150
// units past the start line, where the field leaves side by side.
const AITrackMarkSet kMarks[] = {
    {"oval", {{1600.0f, 1800.0f}}, {{200.0f, 600.0f}}, {0.0f, 0.0f},
     {{450.0f, 6.0f, 3.0f, 7.0f}, {1000.0f, 6.0f, -7.0f, -3.0f}, {1900.0f, 6.0f, -6.0f, -2.0f}}},
    {"strip", {{600.0f, 750.0f}}, {{300.0f, 500.0f}}, {0.0f, 250.0f},
     {{400.0f, 6.0f, -7.0f, -3.0f}, {800.0f, 6.0f, 3.0f, 7.0f}, {1500.0f, 6.0f, -2.0f, 2.0f}}},
};

constexpr float kBoxHalfHeight = 3.0f;

bool Within(const Stretch& stretch, float distance)
{
    return distance >= stretch.from && distance < stretch.to;
}

bool WithinAny(const Stretch (&stretches)[AITrackMarkSet::kMostStretches], float distance)
{
    for (const Stretch& stretch : stretches) {
        if (Within(stretch, distance)) {
            return true;
        }
    }
    return false;
}

const AITrackMarkSet* FindMarks(const char* trackName)
{
    for (const AITrackMarkSet& m : kMarks) {
        if (std::strcmp(m.track, trackName) == 0) {
            return &m;
        }
    }
    const AITrackMarkSet& ridgeway = RidgewayMarks();
    return std::strcmp(ridgeway.track, trackName) == 0 ? &ridgeway : nullptr;
}

}  // namespace

bool AddAITrackMarks(const char* trackName, qcCommonTrack& track, FcString& error)
{
    const AITrackMarkSet* marks = FindMarks(trackName);
    if (marks == nullptr) {
        return true;
    }
    const float k = TrackDistanceScale;
    for (qcTrackSegment* segment : track.segments) {
        for (qcAISegment* section : segment->ai_segments) {
            const float at = section->start_z * kTrackUnitsToWorld;
            section->flags |= WithinAny(marks->free, at) ? kFreeSectionFlag : 0u;
            section->flags |= WithinAny(marks->mood, at) ? kMoodSectionFlag : 0u;
            section->flags |= Within(marks->nothingToAvoid, at) ? kNoObstaclesSectionFlag : 0u;
        }
    }
    for (const Box& box : marks->boxes) {
        if (!(box.length > 0.0f)) {
            continue;
        }
        // The segment whose first section holds the box's start.
        qcTrackSegment* holder = nullptr;
        for (qcTrackSegment* segment : track.segments) {
            const qcAISegment* first = segment->GetFirstAISegment();
            if (first != nullptr && first->start_z * kTrackUnitsToWorld <= box.along) {
                holder = segment;
            }
        }
        if (holder == nullptr || !(box.along < track.ai_track_length * kTrackUnitsToWorld)) {
            error = FcString("track \"") + trackName + "\": an obstacle box lies off the lap";
            return false;
        }
        qcAIAvoidanceKnowledge record;
        record.min_x = box.left * k;
        record.max_x = box.right * k;
        record.min_y = -kBoxHalfHeight * k;
        record.max_y = kBoxHalfHeight * k;
        record.min_z = box.along * k;
        record.max_z = (box.along + box.length) * k;
        if (holder->obstacles.Add(record) == nullptr) {
            error = FcString("track \"") + trackName + "\": out of memory";
            return false;
        }
    }
    return true;
}
