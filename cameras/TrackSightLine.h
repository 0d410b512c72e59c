#pragma once

#include "core/maths/FcVector.h"

// Whether the current track's collision triangles (its floor and walls) stand
// between an eye and a point: a ray from the eye stopping just short of the
// point, so that the floor under a blade does not hide it. False without a
// track or when the two points meet.
bool TrackHidesPoint(const FcVector& eye, const FcVector& point);
