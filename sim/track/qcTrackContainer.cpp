/*
 * Registers the container's four pointers as reflected fields, so that object files store them as
 * references.
 */
#include "sim/track/qcTrackContainer.h"

#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

FC_DEFINE_CLASS(qcTrackContainer, FiObject, GetGameModule)
{
    FC_FIELD(p_first_segment);
    FC_FIELD(p_client_track);
    FC_FIELD(p_server_track);
    FC_FIELD(p_common_track);
}
