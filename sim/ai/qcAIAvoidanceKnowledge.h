#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"

class FiInputArchive;
class FiOutputArchive;
class qcAISegment;

// An obstacle box in AI-segment coordinates (track units): lateral offset,
// vertical offset and lap distance ranges. The track segments carry the static
// ones; the AI's avoidance pass keeps its working state in the three members
// after the box, which files never hold.
struct qcAIAvoidanceKnowledge {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float min_z = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
    float max_z = 0.0f;
    u8 flags = 0;
    float speed = 0.0f;
    float speed_factor = 0.0f;
    // A moving body's flags and speed as last measured, and what from: its
    // section, place, velocity, brake, whether it was held at the start and
    // whether its pilot touched no control.
    // Every AI driver measures every body once a step; a body that has not
    // moved since gives the same.
    struct sMeasure {
        bool known = false;
        u8 flags = 0;
        float speed = 0.0f;
        const qcAISegment* section = nullptr;
        FcVector position;
        FcVector velocity;
        float brake = 0.0f;
        bool held = false;
        bool idle = false;
    };
    sMeasure measure;
};

// Block "qcAIAvoidanceKnowledge" with "min_x" ... "max_z"; a block that does
// not open leaves the record as it was.
void ReadAvoidanceKnowledge(qcAIAvoidanceKnowledge& record, FiInputArchive& archive);

// The value forms the containers use.
FiOutputArchive& Write(FiOutputArchive& archive, const qcAIAvoidanceKnowledge& record);
FiInputArchive& Read(FiInputArchive& archive, qcAIAvoidanceKnowledge& record);
