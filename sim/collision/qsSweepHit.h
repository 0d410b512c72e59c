#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FsRay.h"
#include "sim/geometry/FsTriangle.h"
#include "sim/track/qsTrackContact.h"

// The nearest hit of a set of rays on a set of triangles: the fraction along
// the ray that hit, which triangle and which ray.
struct qsSweepHit {
    float t = qsTrackContact::kNoContact;
    u32 triangle = 0;
    u32 ray = 0;

    bool Found() const { return t != qsTrackContact::kNoContact; }
};

class qcTriangleGrid;

// Casts every ray at every triangle (RayCastTriangles) and keeps the nearest
// hit over all of them; on a tie the earlier ray keeps it. True when some ray
// hit. Null triangles or rays count as none. A grid built over exactly these
// triangles answers the same without testing them all.
bool CastSweepRays(const FsRay* rays, u32 rayCount, const FsTriangle* triangles, u32 triangleCount, qsSweepHit& hit,
                   const qcTriangleGrid* grid = nullptr);
