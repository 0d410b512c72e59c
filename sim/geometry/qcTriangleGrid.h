#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcBoundingSphere.h"
#include "core/maths/FsRay.h"
#include "sim/geometry/FsTriangle.h"
#include "sim/geometry/GeometryTests.h"

// A run of world-space triangles (a track segment's collision triangles,
// expanded once when the track loads) with a grid over them, so that a ray or
// a sphere tests only the triangles near it instead of every one. The grid
// lies across the run's two widest axes (for a stretch of track, the ground
// plane); each cell lists the triangles whose boxes reach into it.
//
// Every query answers exactly as the scan of the whole run does: the same
// triangle tests on the same values, the same nearest hit with ties to the
// earlier triangle, the touched triangles in run order. A triangle's box is
// its corners lifted onto its plane and widened by far more than the
// rounding of the tests can stray. Triangles for which no box can promise
// that (slivers, whose test amplifies rounding; normals far from unit length;
// values that are not finite) are tested by every query, and rays or spheres
// beyond the track's coordinate range scan the whole run.
class qcTriangleGrid {
public:
    // Room for count triangles, filled in by the caller before BuildIndex;
    // whatever index the grid had is dropped. Null when memory runs out (the
    // run is then empty).
    FsTriangle* Prepare(u32 count);
    // Indexes the run as it now is; false when memory runs out, and every
    // query then scans. Triangles changed afterwards need a new index.
    bool BuildIndex();
    // Prepare, copy and BuildIndex in one.
    bool Build(const FsTriangle* triangles, u32 count);
    // No triangles, no index.
    void Clear();

    const FsTriangle* GetTriangles() const { return m_triangles.items; }
    u32 GetCount() const { return m_triangles.count; }
    bool IsIndexed() const { return m_indexed; }
    // Whether this grid indexes exactly the run (triangles, count).
    bool Indexes(const FsTriangle* triangles, u32 count) const
    {
        return m_indexed && triangles == m_triangles.items && count == m_triangles.count;
    }

    // RayCastTriangles over the triangles from index `from` on: true when a
    // triangle was hit at a fraction strictly below best; best takes the
    // fraction and index the triangle's place in the run.
    bool RayCast(const FsRay& ray, float& best, u32& index, u32 from = 0) const;
    // Appends the places of the triangles from `from` on that the sphere
    // touches (TriangleHitsSphere), in run order; false when out could not
    // grow (out then holds those that fitted).
    bool CollectTouching(const FcBoundingSphere& sphere, FcArray<u32>& out, u32 from = 0) const;

    // RayCast of each ray in turn, best carried from one to the next: the
    // nearest hit over all of them, ties to the earlier ray (then to the
    // earlier triangle). True when some ray improved best; index takes the
    // triangle and ray the ray's place.
    bool CastRays(const FsRay* rays, u32 count, float& best, u32& index, u32& ray, u32 from = 0) const;

    // RayCast from the start of the run, looking first along the ray up to
    // the fraction reach (0 to 1): the same answer whatever the reach, and
    // a cheaper query when the hit lies within it.
    bool RayCastWithin(const FsRay& ray, float& best, u32& index, float reach) const;
    // RayCastWithin over the run (triangles, count) as CastRays below.
    static bool RayCastWithin(const qcTriangleGrid* grid, const FsTriangle* triangles, u32 count, const FsRay& ray,
                              float& best, u32& index, float reach);

    // CastRays over the run (triangles, count), through the grid when it
    // indexes exactly that run (it may be null), else by RayCastTriangles.
    static bool CastRays(const qcTriangleGrid* grid, const FsTriangle* triangles, u32 count, const FsRay* rays,
                         u32 rayCount, float& best, u32& index, u32& ray);

    // What the index holds, for tests and benchmarks.
    u32 GetCellCount() const { return m_columns * m_rows; }
    u32 GetListedCount() const { return m_cellItems.count; }
    u32 GetLooseCount() const { return m_loose.count; }

    // When on, every query scans its whole run as if no index had been
    // built: the reference the grids are compared with. Off by default.
    static void SetFullScan(bool on);
    static bool IsFullScan();

private:
    // The fourth lanes are spare (0), so that a box loads as two vectors.
    struct sBox {
        float lo[4];
        float hi[4];
    };

    // Writes to out the triangles a query box may touch: those without a box,
    // and those whose boxes meet it (a triangle listed in several cells may
    // come more than once). Their number, or more than kGatherRoom when they
    // would not fit: a query that reaches that many (a ray or sphere across
    // much of the run) scans instead.
    // With kFirstOnly, stops at the first such triangle and answers 1 (out
    // may then be null): whether the query may touch anything at all.
    static constexpr u32 kGatherRoom = 256;
    template <bool kFirstOnly = false>
    u32 Gather(const sBox& query, u32* out) const;
    u32 Column(float p) const;
    u32 Row(float q) const;
    struct sFootprint;
    bool Fill(u32 columns, u32 rows, const FcArray<u32>& bounded, const sFootprint* footprints);
    bool Scans() const;
    bool ScanRay(const FsRay& ray, float& best, u32& index, u32 from) const;
    // The box a ray reaches up to the fraction reach; false when the ray
    // lies beyond the grids' range.
    static bool RayBox(const FsRay& ray, sBox& box, float reach = 1.0f);
    // RayCast with the ray's box already worked out (inRange: RayBox's answer).
    bool RayCastInBox(const FsRay& ray, const sBox& box, bool inRange, float& best, u32& index, u32 from) const;
    // The ray against the candidates Gather found for it, as RayCast.
    bool TestRay(const FsRay& ray, const u32* candidates, u32 count, float& best, u32& index, u32 from) const;

    FcArray<FsTriangle> m_triangles;
    FcArray<sBox> m_boxes;       // per triangle; the loose ones' are empty
    FcArray<FsProjectedTriangle> m_projected;  // per triangle, for the ray tests
    FcArray<u32> m_cellStart;    // where each cell's list starts, and the end
    FcArray<u32> m_cellItems;    // the cells' triangles, ascending in each
    FcArray<float> m_listingBoxes;  // the boxes of m_cellItems' triangles, by axis
    u32 m_listingStride = 0;     //   (lows along x, y, z, then highs)
    FcArray<sBox> m_cellBoxes;   // per cell, the box around its listings' boxes
    FcArray<u32> m_loose;        // triangles every query tests, ascending
    sBox m_bounds{};             // of every bounded triangle's box
    int m_across = 0;            // the grid's axes: columns along one,
    int m_along = 2;             //   rows along the other
    float m_origin[4] = {};      // across twice, then along twice
    float m_scale[4] = {};       // cells per world unit, likewise
    float m_last[4] = {};        // the last column twice, the last row twice
    u32 m_columns = 0;
    u32 m_rows = 0;
    bool m_indexed = false;
};
