#pragma once

#include "core/CoreTypes.h"
#include "sim/state/qsServerKeyframe.h"

#include <vector>

// A plan view of the race drawn in 2D until the track, the blades and the
// cameras are presented: the track's centre line from above, a marker for
// each blade of the newest keyframe, and the standings. Fitted to the
// screen with the track's extent taken once per loaded track.
class qcRaceOverview {
public:
    // Takes the centre line of the current common track (nothing without
    // one).
    void TakeTrack();
    void Forget() { m_line.clear(); }
    // Draws over the whole screen (nothing before TakeTrack, which the
    // session calls only when it has no 3D track to show) of the application's graphics device.
    // places: each blade's race position (1 first, 0 unknown), in keyframe
    // order; racing: the blades have left the grid.
    void Draw(const qsServerKeyframe& keyframe, const u8 places[qsServerKeyframe::kMaxBlades], u32 laps,
              bool racing) const;

private:
    struct sPoint {
        float x, z;
    };
    std::vector<sPoint> m_line;
    float m_minX = 0.0f, m_maxX = 0.0f, m_minZ = 0.0f, m_maxZ = 0.0f;
};
