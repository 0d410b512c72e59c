#include "sim/collision/qsSweepHit.h"

#include "sim/geometry/qcTriangleGrid.h"

bool CastSweepRays(const FsRay* rays, u32 rayCount, const FsTriangle* triangles, u32 triangleCount, qsSweepHit& hit,
                   const qcTriangleGrid* grid)
{
    if (rays == nullptr || triangles == nullptr) {
        return hit.Found();
    }
    for (u32 i = 0; i < rayCount; ++i) {
        u32 index = 0;
        if (qcTriangleGrid::RayCast(grid, triangles, triangleCount, rays[i], hit.t, index)) {
            hit.triangle = index;
            hit.ray = i;
        }
    }
    return hit.Found();
}
