#include "sim/collision/qsGroundRecord.h"

#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"

#include <cmath>

void ResetGroundFromAISegment(const qsAISegmentCursor& cursor, qsGroundRecord& record)
{
    if (cursor.p_segment == nullptr) {
        return;
    }
    qsAISegmentCursor walk = cursor;
    float t = FindAISegmentAtDistance(walk, cursor.p_segment, cursor.lap_distance);
    const qcAISegment& section = *walk.p_segment;
    if (!section.HasGeometry()) {
        return;
    }
    // A section of no length puts every distance at its start.
    if (!std::isfinite(t)) {
        t = 0.0f;
    }

    // A section too thin to measure reads as no ground below.
    const float down = section.FloorDistance(cursor.offset_x, cursor.offset_y, t);
    const float clearance = std::isfinite(down) ? down : qsGroundRecord::kProbeLength;
    record.ground_distance = clearance;
    record.ground_extra = clearance;

    const FcVector& floor = section.planes[qcAISegment::kFloor].n;
    const FcVector normal = floor.IsSmall() ? FcVector{0.0f, 1.0f, 0.0f} : floor;
    record.surface_normal = normal;
    record.up_direction = normal;
}
