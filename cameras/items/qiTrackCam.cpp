/*
 * Keeps track cameras listed with the director and does the lap arithmetic they share.
 * EnterInDirector and the destructor pair up through the type key, so the type must not change
 * while a camera is listed. LapDistanceOf turns a world point into a lap distance, and the wrap
 * helpers keep sums and differences correct across the start line.
 */
#include "cameras/items/qiTrackCam.h"

#include "cameras/qcCameraDirector.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

FC_DEFINE_ABSTRACT_CLASS(qiTrackCam, qiCameraItem, GetGameModule) {}

qiTrackCam::qiTrackCam()
{
    if (field_of_view.keyframes.count != 0) {
        field_of_view.keyframes[0].value = 1.2f;
    }
}

qiTrackCam::~qiTrackCam()
{
    // A camera destroyed before the track's tear-down must not stay behind
    // in the map, where a shot would find it.
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        qiCameraItem** entry = director->track_cameras.Find(type);
        // An entry pointing at another camera of the same type is left alone.
        if (entry != nullptr && *entry == this) {
            director->track_cameras.Remove(type);
        }
    }
}

void qiTrackCam::EnterInDirector()
{
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->track_cameras.Set(type, this);
    }
}

float qiTrackCam::WrapLap(float distance, float lap_length)
{
    // On a lap of 100, -5 becomes 95 and 103 becomes 3. One lap is added or taken at most, so
    // inputs must lie within a lap of the range.
    if (distance < 0.0f) {
        return distance + lap_length;
    }
    return distance > lap_length ? distance - lap_length : distance;
}

float qiTrackCam::WrapDifference(float difference, float lap_length)
{
    // On a lap of 100, a difference of 94 becomes -6: the short way round.
    const float half = lap_length * 0.5f;
    if (difference < -half) {
        return difference + lap_length;
    }
    return difference > half ? difference - lap_length : difference;
}

bool qiTrackCam::IsInStretch(float d, float lead_in, float lead_out, float lap_length)
{
    // On a lap of 100 with the stretch 95 to 5, d = 98 gives 3 and 7 and is inside, while d = 50
    // gives -45 and is outside. Each end must lie within half a lap of d for its sign to hold.
    return WrapDifference(d - lead_in, lap_length) >= 0.0f && WrapDifference(lead_out - d, lap_length) >= 0.0f;
}

bool qiTrackCam::LapDistanceOf(const FcVector& p, float& out)
{
    out = 0.0f;
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    if (track == nullptr || track->GetFirstSegment() == nullptr) {
        return false;
    }
    qsAISegmentCursor cursor;
    // The search is seeded with the track's first AI segment and puts its result in the cursor; a
    // null segment afterwards means none was found.
    cursor.p_segment = track->GetFirstSegment()->GetFirstAISegment();
    const float t = FindNearestAISegment(p, cursor);
    if (cursor.p_segment == nullptr) {
        return false;
    }
    out = LapDistanceInSection(*cursor.p_segment, t);
    return true;
}
