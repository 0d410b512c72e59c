/*
 * Passes the caller's hit on to the grid's ray cast; with a null array, a hit already held still
 * counts as found.
 */
#include "sim/collision/qsSweepHit.h"

#include "sim/geometry/qcTriangleGrid.h"

bool CastSweepRays(const FsRay* rays, u32 rayCount, const FsTriangle* triangles, u32 triangleCount, qsSweepHit& hit,
                   const qcTriangleGrid* grid)
{
    if (rays == nullptr || triangles == nullptr) {
        return hit.Found();
    }
    qcTriangleGrid::CastRays(grid, triangles, triangleCount, rays, rayCount, hit.t, hit.triangle, hit.ray);
    return hit.Found();
}
