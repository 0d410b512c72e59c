#pragma once

#include "core/envelopes/FcVectorEnvelope.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

// A recorded racing line over one lap: for every lap distance (track units)
// the lateral and vertical offsets of the line from the base line (track
// units) and the line's radius of curvature there. The server track keeps its
// lines in best_lines, read with the track and never changed afterwards. The
// force model steers toward a point of the first line, the flying start puts
// blades on its lateral offset, and the AI driver follows a line and takes
// its target speed from the radius.
class qcAIDrivingLine : public FiObject {
    FC_DECLARE_CLASS(qcAIDrivingLine);

public:
    // Keys each channel has room for before it grows.
    static constexpr u32 kReservedKeys = 334;
    // The lap time of a line that has none yet.
    static constexpr float kNoLapTime = 3.40282347e38f;

    // Three empty channels that repeat over their key range.
    qcAIDrivingLine();
    // The keys are copied one by one, with the lap time.
    qcAIDrivingLine(const qcAIDrivingLine& other) = default;
    qcAIDrivingLine& operator=(const qcAIDrivingLine&) = delete;

    // The offsets (lateral, vertical) and the radius of curvature at a lap
    // distance; a channel without keys gives 0.
    void Sample(float distance, float offsets[2], float& radius) const;
    // Sample's offsets alone, and its lateral offset alone.
    void SampleOffsets(float distance, float offsets[2]) const;
    float SampleLateral(float distance) const;

    // Channels keyed by lap distance: x_or_pitch the lateral offset,
    // y_or_yaw the vertical offset, z_or_roll the radius of curvature.
    FcVectorEnvelope telemetry;
    float lap_time = kNoLapTime;
};
