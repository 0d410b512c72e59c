#pragma once

#include "core/maths/FcVector.h"

class qcAISegment;

// Where a body is among the AI sections. Every blade simulation, blade proxy
// and AI driver keeps one; a cursor without a section is never updated.
struct qsAISegmentCursor {
    qcAISegment* p_segment = nullptr;
    float offset_x = 0.5f;  // lateral offset from the base line (track units)
    float offset_y = 0.5f;  // vertical offset from the base line (track units)
    float t = 0.0f;         // fraction along the section
    float lap_distance = 0.0f;

    // Moves the cursor's section to the one holding p and gives p's offsets
    // and fraction along it. Needs a section.
    void Update(const FcVector& p, float offsets[2], float& along);
};

// The lap length of the current common track (track units), 0 without one.
float GetLapLength();

// Where a section ends in lap distance: its successor's start, or the lap
// length for the section that crosses the start line.
float SectionEndDistance(const qcAISegment& section);

// The lap distance at fraction t of a section.
float LapDistanceInSection(const qcAISegment& section, float t);

// Update, then store the offsets, the fraction and the lap distance in the
// cursor. A cursor without a section is left as it was.
void UpdateTrackCursor(qsAISegmentCursor& cursor, const FcVector& p);

// Walks from start by end planes to the section holding p; gives the fraction
// along it. A point on an end plane belongs to the next section (t = 0).
float LocateInAISegments(const FcVector& p, qcAISegment*& section, const qcAISegment* start);

// Over the whole ring from the cursor's section: of the sections that bracket
// p, the one whose centre at p's fraction is nearest. Sets the cursor's
// section (null when none brackets p) and returns the fraction (0 then).
float FindNearestAISegment(const FcVector& p, qsAISegmentCursor& cursor);

// The section holding a lap distance (within 0..L), searched from start;
// sets the cursor's section and returns the fraction.
float FindAISegmentAtDistance(qsAISegmentCursor& cursor, qcAISegment* start, float distance);

// The world point at a lap distance and offsets, searched from the cursor's
// section (which moves there).
void PointAtTrackDistance(qsAISegmentCursor& cursor, float distance, const float offsets[2], FcVector& out);

// The distance brought into 0..L by remainder (a distance within 0..L is
// kept as it is; without a lap length nothing changes).
float WrapTrackDistance(float distance);
