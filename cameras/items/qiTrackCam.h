#pragma once

#include "cameras/items/qiCameraItem.h"

// The base of the cameras placed along a track; the director finds them by
// class ("CAM_TrackDolly", "CAM_TrackFixed") among the track's cameras.
class qiTrackCam : public qiCameraItem {
    FC_DECLARE_ABSTRACT_CLASS(qiTrackCam);

public:
    // The race's distance scale: content distances to lap distances.
    static constexpr float RaceDistanceScale = 1.0f / 120.0f;

    // A lap distance brought into 0..L, and a lap difference into -L/2..L/2,
    // each by one lap at most; unchanged without a lap length.
    static float WrapLap(float distance, float lap_length);
    static float WrapDifference(float difference, float lap_length);
    // The lap distance of a world point from the AI segment crossing nearest
    // to it; false (0) without a common track or a segment bracketing it.
    static bool LapDistanceOf(const FcVector& p, float& out);
    // Whether lap distance d lies in the stretch from lead_in to lead_out
    // (lap distances, the stretch may cross the start line).
    static bool IsInStretch(float d, float lead_in, float lead_out, float lap_length);

protected:
    qiTrackCam();
    qiTrackCam(const qiTrackCam& other) = default;
    // Leaves the director's map when it is listed there.
    ~qiTrackCam() override;

    // Lists the camera in the director's track cameras under its type.
    void EnterInDirector();
};
