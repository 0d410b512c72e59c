#pragma once

#include "cameras/items/qiCameraItem.h"

// The base of the cameras placed along a track; the director finds them by
// class ("CAM_TrackDolly", "CAM_TrackFixed") among the track's cameras.
class qiTrackCam : public qiCameraItem {
    FC_DECLARE_ABSTRACT_CLASS(qiTrackCam);

protected:
    qiTrackCam() = default;
    qiTrackCam(const qiTrackCam& other) = default;
};
