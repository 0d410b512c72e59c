#pragma once

#include "tools/mkcontent/tracks/TrackBuilder.h"

class qcServerTrack;

// The race server's part of a generated track: a server track holding the
// eight grid places (no obstacles, no racing lines). Null when memory runs
// out; the caller destroys it.
qcServerTrack* MakeServerTrack(const GridPlace (&grid)[kGridPlaces]);
