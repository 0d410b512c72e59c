#include "tools/mkcontent/tracks/TrackSurfaces.h"

s8 FloorSurfaceAt(u32 station, u32 stationCount)
{
    if (stationCount == 0) {
        return kFloorSurfacePlain;
    }
    // Per mille of the lap, in whole numbers so every build agrees.
    const u64 at = static_cast<u64>(station % stationCount) * 1000u / stationCount;
    if (at >= 300 && at < 400) {
        return kFloorSurfaceWater;
    }
    if (at >= 600 && at < 680) {
        return kFloorSurfaceDust;
    }
    return kFloorSurfacePlain;
}
