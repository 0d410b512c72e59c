#pragma once

#include "core/maths/FcVector.h"

struct qsAISegmentCursor;

// What a blade knows of the ground below it: the up direction the hover and
// righting forces use, the track's up direction at its place, its height
// above the ground and the clearance the AI section gives. The ground probe
// writes the four together.
struct qsGroundRecord {
    // How far below the pads the probe looks; also the height that means no
    // ground was found.
    static constexpr float kProbeLength = 20.0f;

    FcVector up_direction{0.0f, 1.0f, 0.0f};
    FcVector surface_normal{0.0f, 1.0f, 0.0f};
    float ground_distance = kProbeLength;
    float ground_extra = kProbeLength;
};

// The first guess of the ground from the AI section at the cursor's lap
// distance: both normals become the section's floor normal ((0, 1, 0) when it
// has none), both distances the clearance to the floor at the cursor's
// offsets. A cursor without a section leaves the record as it was.
void ResetGroundFromAISegment(const qsAISegmentCursor& cursor, qsGroundRecord& record);
