#pragma once

#include "core/CoreTypes.h"

// The ground surfaces of a generated track's floor, as the client's ground
// probe reads them: 0 the plain floor, 1 water, 2 dust. Every track has one
// stretch of water and one of dust across its whole width, so that a race
// runs through both.
constexpr s8 kFloorSurfacePlain = 0;
constexpr s8 kFloorSurfaceWater = 1;
constexpr s8 kFloorSurfaceDust = 2;

// The surface of the floor from station to the next, of stationCount
// stations round the lap: water from 30% to 40% of the lap, dust from 60%
// to 68%.
s8 FloorSurfaceAt(u32 station, u32 stationCount);
