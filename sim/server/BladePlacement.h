#pragma once

#include "core/maths/FcVector.h"

class qcBladeSim;
class qcTrackSegment;
struct qsSimState;

// The height above the floor at which a blade is put on the track: its hover
// clearance plus the tuning's ride height.
float BladeHoverHeight(const qcBladeSim& blade);

// Puts a blade at the hover height above a floor point, along the floor's
// up, with the motion state s otherwise (its position and ground record are
// set here): the segment and the AI cursor are found again for the new
// position (from start, or from the common track's first segment), the state
// goes in through SetState and the ground probe runs under the pads. The
// previous pose becomes the new one: the blade did not travel there, so the
// track pass does not sweep it from where it was.
void PlaceBladeAboveFloor(qcBladeSim& blade, qsSimState& s, const FcVector& floor, const FcVector& up,
                          qcTrackSegment* start);
