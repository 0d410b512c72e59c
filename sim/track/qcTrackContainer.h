#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class qcCommonTrack;
class qcServerTrack;
class qcTrackSegment;

// The top object of a track file: it only points at the track's parts and
// owns none of them (a copy points at the same four).
//
// The client's part is held as a plain object until its class exists; the
// object files store references by class anyway.
class qcTrackContainer : public FiObject {
    FC_DECLARE_CLASS(qcTrackContainer);

public:
    qcTrackContainer() = default;

    qcTrackSegment* p_first_segment = nullptr;
    FiObject* p_client_track = nullptr;
    qcServerTrack* p_server_track = nullptr;
    qcCommonTrack* p_common_track = nullptr;
};
