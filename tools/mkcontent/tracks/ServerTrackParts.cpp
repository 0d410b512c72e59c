/*
 * Copies the grid places, in order, into a newly created server track.
 */
#include "tools/mkcontent/tracks/ServerTrackParts.h"

#include "sim/server/qcServerTrack.h"

qcServerTrack* MakeServerTrack(const GridPlace (&grid)[kGridPlaces])
{
    qcServerTrack* track = qcServerTrack::Create();
    // Capacity for every place is reserved up front, so the Add calls below go unchecked.
    if (track == nullptr || !track->grid_places.SetCapacity(kGridPlaces)) {
        if (track != nullptr) {
            track->Destroy();
        }
        return nullptr;
    }
    for (const GridPlace& place : grid) {
        track->grid_places.Add({place.position, place.orientation});
    }
    return track;
}
