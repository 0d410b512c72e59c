#include "sim/geometry/qcTriangleGrid.h"

#include "sim/geometry/GeometryTests.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool s_fullScan = false;

// Coordinates the grids answer for: the packed vertices reach 16384, and a
// ray or sphere beyond twice that scans instead (the margins below are
// measured for values up to here).
constexpr double kRange = 32768.0;

// A triangle is bounded only when its projected test is well conditioned:
// its projected area against the product of its projected edges, and the
// edge the second barycentric coordinate divides by against the whole,
// at least this share. Rounding then moves an accepted point by at most
// about 2^-24 / kConditioning of the triangle's size, a few in a million.
constexpr double kConditioning = 0.01;
// Normals within this of unit squared length; the plane tests then measure
// distances to within 2%.
constexpr double kUnitSlack = 0.02;

// The widening of a triangle's box: a fixed part for the rounding of
// coordinates up to kRange (a few thousandths), a part of the triangle's size
// for the rounding of its test, a part of its distance from the origin; each
// at least ten times what the tests can stray. The axis the test drops gets
// four times as much, since the point's place along it comes from the plane,
// not the test.
constexpr double kFixedMargin = 0.05;
constexpr double kSizeMargin = 0.001;
constexpr double kDistanceMargin = 0.0001;
constexpr double kDroppedAxisFactor = 4.0;

// A query's box is widened by more than the rounding of its corners: a fixed
// part and a part of the coordinates it was computed from.
constexpr float kQuerySlack = 0.0001f;
constexpr float kQueryRelativeSlack = 0.000001f;
constexpr float kRangeFloat = static_cast<float>(kRange);

// The sphere tests reach a little past the radius: the plane distance is
// measured with a normal up to 2% from unit length and the centre is moved
// onto the plane by it.
constexpr double kSphereReach = 1.1;

// The grid: about this many cells per bounded triangle, at most this many
// a side, and at most this many listings per triangle on average (a grid
// that would need more gets coarser).
constexpr double kCellsPerTriangle = 1.0;
constexpr u32 kMostCellsASide = 1024;
constexpr u64 kMostListingsPerTriangle = 64;

double Get(const FcVector& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

bool IsFinite(const FcVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The float at or below value, and at or above.
float Down(double value)
{
    const float f = static_cast<float>(value);
    return static_cast<double>(f) > value ? std::nextafter(f, -INFINITY) : f;
}

float Up(double value)
{
    const float f = static_cast<float>(value);
    return static_cast<double>(f) < value ? std::nextafter(f, INFINITY) : f;
}


// The box that holds every point the triangle's ray and sphere tests can
// accept, as lo[3] then hi[3], and the corners lifted onto the plane with the
// margin the box was widened by; false when no box can promise that.
bool BoundTriangle(const FsTriangle& t, float* lo3, float* hi3, double (&lifted)[3][3], double& widened)
{
    const FcVector& n = t.plane.n;
    if (!IsFinite(t.a) || !IsFinite(t.b) || !IsFinite(t.c) || !IsFinite(n) || !std::isfinite(t.plane.d)) {
        return false;
    }
    const double nn = static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y + static_cast<double>(n.z) * n.z;
    if (!(std::fabs(nn - 1.0) <= kUnitSlack)) {
        return false;
    }

    // The projection as the point test makes it, on the same float edges.
    int i;
    int j;
    ProjectionAxes(n, i, j);
    const int k = 3 - i - j;
    const FcVector b = t.b - t.a;
    const FcVector c = t.c - t.a;
    const double bi = std::fabs(Get(b, i));
    const double bj = std::fabs(Get(b, j));
    const double ci = std::fabs(Get(c, i));
    const double cj = std::fabs(Get(c, j));
    const double area = std::fabs(Get(c, j) * Get(b, i) - Get(b, j) * Get(c, i));
    if (!(area >= kConditioning * (bi + bj) * (ci + cj))) {
        return false;
    }
    const double divisor = Get(b, i) == 0.0 ? bj : bi;
    if (!(divisor >= kConditioning * (bi + bj + ci + cj))) {
        return false;
    }

    // The corners, and the corners lifted onto the plane along the dropped
    // axis (the points the ray test accepts lie on the plane).
    const FcVector* corners[3] = {&t.a, &t.b, &t.c};
    double lo[3] = {INFINITY, INFINITY, INFINITY};
    double hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    double reach = 0.0;
    for (int v = 0; v < 3; ++v) {
        const FcVector& corner = *corners[v];
        for (int axis = 0; axis < 3; ++axis) {
            const double value = Get(corner, axis);
            lo[axis] = std::min(lo[axis], value);
            hi[axis] = std::max(hi[axis], value);
            reach = std::max(reach, std::fabs(value));
            lifted[v][axis] = value;
        }
        lifted[v][k] =
            -(static_cast<double>(t.plane.d) + Get(n, i) * Get(corner, i) + Get(n, j) * Get(corner, j)) / Get(n, k);
        lo[k] = std::min(lo[k], lifted[v][k]);
        hi[k] = std::max(hi[k], lifted[v][k]);
        reach = std::max(reach, std::fabs(lifted[v][k]));
    }
    if (!(reach <= kRange)) {
        return false;
    }
    double size = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        size += std::fabs(Get(b, axis)) + std::fabs(Get(c, axis));
    }
    const double margin = kFixedMargin + kSizeMargin * size + kDistanceMargin * reach;
    widened = margin;
    for (int axis = 0; axis < 3; ++axis) {
        const double widen = axis == k ? margin * kDroppedAxisFactor : margin;
        lo3[axis] = Down(lo[axis] - widen);
        hi3[axis] = Up(hi[axis] + widen);
    }
    return true;
}

// Whether the rectangle [x0, x1] x [y0, y1] of the grid's plane meets the
// triangle (three points of the plane) widened by reach, by the separating
// axes of the triangle's edges (the rectangle's own axes are left to the
// triangle's box). Edges too short for a direction are passed over.
bool RectangleMeetsTriangle(double x0, double x1, double y0, double y1, const double (&p)[3][2], double reach)
{
    for (int e = 0; e < 3; ++e) {
        const double* a = p[e];
        const double* b = p[(e + 1) % 3];
        const double nx = a[1] - b[1];
        const double ny = b[0] - a[0];
        const double length = std::sqrt(nx * nx + ny * ny);
        if (!(length > 1e-9)) {
            continue;
        }
        double lo = INFINITY;
        double hi = -INFINITY;
        for (const double* v : {p[0], p[1], p[2]}) {
            const double d = (v[0] * nx + v[1] * ny) / length;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        const double cx = (x0 + x1) * 0.5;
        const double cy = (y0 + y1) * 0.5;
        const double centre = (cx * nx + cy * ny) / length;
        const double half = ((x1 - x0) * std::fabs(nx) + (y1 - y0) * std::fabs(ny)) * 0.5 / length;
        if (centre - half > hi + reach || centre + half < lo - reach) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Where a bounded triangle's accepted points lie, seen across the grid's
// plane: within reach of its corners lifted onto its plane.
struct qcTriangleGrid::sFootprint {
    double corners[3][2];
    double reach;
};

void qcTriangleGrid::SetFullScan(bool on)
{
    s_fullScan = on;
}

bool qcTriangleGrid::IsFullScan()
{
    return s_fullScan;
}

void qcTriangleGrid::Clear()
{
    *this = qcTriangleGrid();
}

FsTriangle* qcTriangleGrid::Prepare(u32 count)
{
    m_indexed = false;
    m_triangles.count = 0;
    if (!m_triangles.SetCapacity(count)) {
        return nullptr;
    }
    m_triangles.count = count;
    return m_triangles.items;
}

bool qcTriangleGrid::Build(const FsTriangle* triangles, u32 count)
{
    FsTriangle* room = Prepare(count);
    if (room == nullptr && count != 0) {
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        room[i] = triangles[i];
    }
    return BuildIndex();
}

bool qcTriangleGrid::BuildIndex()
{
    m_indexed = false;
    m_boxes.count = 0;
    m_projected.count = 0;
    m_cellStart.count = 0;
    m_cellItems.count = 0;
    m_listingBoxes.count = 0;
    m_cellBoxes.count = 0;
    m_listingStride = 0;
    m_loose.count = 0;
    m_columns = 0;
    m_rows = 0;
    const u32 count = m_triangles.count;
    FcArray<u32> bounded;
    FcArray<double> lifted;  // nine a triangle: its corners lifted onto its plane
    FcArray<double> margins;
    if (!m_boxes.SetCapacity(count) || !bounded.SetCapacity(count) || !lifted.SetCapacity(count * 9u) ||
        !margins.SetCapacity(count) || !m_projected.SetCapacity(count)) {
        return false;
    }
    m_projected.count = count;
    for (u32 i = 0; i < count; ++i) {
        m_projected[i] = ProjectTriangle(m_triangles[i]);
    }
    lifted.count = count * 9u;
    margins.count = count;
    m_boxes.count = count;
    m_bounds = {{INFINITY, INFINITY, INFINITY, 0.0f}, {-INFINITY, -INFINITY, -INFINITY, 0.0f}};
    for (u32 i = 0; i < count; ++i) {
        sBox& box = m_boxes[i];
        box.lo[3] = 0.0f;
        box.hi[3] = 0.0f;
        double corners[3][3];
        if (BoundTriangle(m_triangles[i], box.lo, box.hi, corners, margins[i])) {
            for (int v = 0; v < 3; ++v) {
                for (int axis = 0; axis < 3; ++axis) {
                    lifted[i * 9u + v * 3u + axis] = corners[v][axis];
                }
            }
            bounded.Add(i);
            for (int axis = 0; axis < 3; ++axis) {
                m_bounds.lo[axis] = std::min(m_bounds.lo[axis], box.lo[axis]);
                m_bounds.hi[axis] = std::max(m_bounds.hi[axis], box.hi[axis]);
            }
        } else {
            box = {{INFINITY, INFINITY, INFINITY, 0.0f}, {-INFINITY, -INFINITY, -INFINITY, 0.0f}};
            if (m_loose.Add(i) == nullptr) {
                return false;
            }
        }
    }
    if (bounded.count == 0) {
        m_indexed = true;
        return true;
    }

    // Across the two widest axes of the run, cells about square.
    double extent[3];
    for (int axis = 0; axis < 3; ++axis) {
        extent[axis] = std::max(static_cast<double>(m_bounds.hi[axis]) - m_bounds.lo[axis], 0.001);
    }
    const int flattest = extent[1] <= extent[0] && extent[1] <= extent[2] ? 1 : (extent[0] <= extent[2] ? 0 : 2);
    m_across = flattest == 0 ? 1 : 0;
    m_along = flattest == 2 ? 1 : 2;
    const double cell =
        std::sqrt(extent[m_across] * extent[m_along] / (kCellsPerTriangle * static_cast<double>(bounded.count)));
    const auto cells = [cell](double length) {
        return static_cast<u32>(std::clamp(std::ceil(length / cell), 1.0, static_cast<double>(kMostCellsASide)));
    };
    u32 columns = cells(extent[m_across]);
    u32 rows = cells(extent[m_along]);
    // Each accepted point lies within the margin of the plane's lifted
    // corners on the two kept axes and four margins along the dropped one:
    // across the grid's plane, within five margins of them.
    FcArray<sFootprint> footprints;
    if (!footprints.SetCapacity(count)) {
        return false;
    }
    footprints.count = count;
    for (u32 i : bounded) {
        sFootprint& f = footprints[i];
        for (int v = 0; v < 3; ++v) {
            f.corners[v][0] = lifted[i * 9u + v * 3u + m_across];
            f.corners[v][1] = lifted[i * 9u + v * 3u + m_along];
        }
        f.reach = margins[i] * (kDroppedAxisFactor + 1.0);
    }
    while (!Fill(columns, rows, bounded, footprints.items)) {
        if (columns == 1 && rows == 1) {
            return false;  // out of memory
        }
        columns = (columns + 1) / 2;
        rows = (rows + 1) / 2;
    }
    m_indexed = true;
    return true;
}

u32 qcTriangleGrid::Column(float p) const
{
    const float cell = std::min(std::max((p - m_origin[0]) * m_scale[0], 0.0f), m_last[0]);
    return static_cast<u32>(cell);
}

u32 qcTriangleGrid::Row(float q) const
{
    const float cell = std::min(std::max((q - m_origin[2]) * m_scale[2], 0.0f), m_last[2]);
    return static_cast<u32>(cell);
}

bool qcTriangleGrid::Fill(u32 columns, u32 rows, const FcArray<u32>& bounded, const sFootprint* footprints)
{
    m_columns = columns;
    m_rows = rows;
    m_origin[0] = m_bounds.lo[m_across];
    m_origin[2] = m_bounds.lo[m_along];
    m_scale[0] = static_cast<float>(columns / std::max(static_cast<double>(m_bounds.hi[m_across]) - m_origin[0], 0.001));
    m_scale[2] = static_cast<float>(rows / std::max(static_cast<double>(m_bounds.hi[m_along]) - m_origin[2], 0.001));
    m_last[0] = static_cast<float>(columns - 1);
    m_last[2] = static_cast<float>(rows - 1);
    // The lanes a gathering's corners are worked out in: the low and high
    // column, then the low and high row.
    m_origin[1] = m_origin[0];
    m_origin[3] = m_origin[2];
    m_scale[1] = m_scale[0];
    m_scale[3] = m_scale[2];
    m_last[1] = m_last[0];
    m_last[3] = m_last[2];

    // A box's cells come from the same functions as a query's, each rising
    // with its argument (every step rounds monotonically), so that a box
    // that meets a query box shares a cell with it.
    const u32 cellCount = columns * rows;
    m_cellStart.count = 0;
    if (!m_cellStart.SetCapacity(cellCount + 1)) {
        return false;
    }
    m_cellStart.count = cellCount + 1;
    for (u32& start : m_cellStart) {
        start = 0;
    }
    // Calls list(cell) for every cell that the triangle's box and its
    // footprint reach into. A cell is taken a little wider than the
    // coordinates Column and Row give it, so that rounding cannot leave out
    // a point that they put in it.
    const double cellWidth = 1.0 / m_scale[0];
    const double cellDepth = 1.0 / m_scale[2];
    const auto forEachCell = [&, columns](u32 i, auto&& list) {
        const sBox& box = m_boxes[i];
        const sFootprint& f = footprints[i];
        const u32 c0 = Column(box.lo[m_across]);
        const u32 c1 = Column(box.hi[m_across]);
        const u32 r0 = Row(box.lo[m_along]);
        const u32 r1 = Row(box.hi[m_along]);
        for (u32 r = r0; r <= r1; ++r) {
            const double y0 = m_origin[2] + r * cellDepth;
            const double slackY = cellDepth * 0.01 + 0.001 + kQueryRelativeSlack * std::fabs(y0);
            for (u32 c = c0; c <= c1; ++c) {
                const double x0 = m_origin[0] + c * cellWidth;
                const double slackX = cellWidth * 0.01 + 0.001 + kQueryRelativeSlack * std::fabs(x0);
                // The first and last cells reach out to everything beyond.
                const double left = c == 0 ? -INFINITY : x0 - slackX;
                const double right = c + 1 == columns ? INFINITY : x0 + cellWidth + slackX;
                const double near = r == 0 ? -INFINITY : y0 - slackY;
                const double far = r + 1 == m_rows ? INFINITY : y0 + cellDepth + slackY;
                if (RectangleMeetsTriangle(left, right, near, far, f.corners, f.reach)) {
                    list(r * columns + c);
                }
            }
        }
    };
    u64 listings = 0;
    for (u32 i : bounded) {
        forEachCell(i, [&](u32 cell) {
            m_cellStart[cell + 1] += 1;
            listings += 1;
        });
    }
    if (listings > kMostListingsPerTriangle * bounded.count) {
        return false;
    }
    for (u32 cell = 0; cell < cellCount; ++cell) {
        m_cellStart[cell + 1] += m_cellStart[cell];
    }
    m_cellItems.count = 0;
    if (!m_cellItems.SetCapacity(static_cast<u32>(listings))) {
        return false;
    }
    m_cellItems.count = static_cast<u32>(listings);
    // Filled in run order, so that each cell lists its triangles ascending;
    // the starts move up as their cells fill and are put back afterwards.
    for (u32 i : bounded) {
        forEachCell(i, [&](u32 cell) { m_cellItems[m_cellStart[cell]++] = i; });
    }
    for (u32 cell = cellCount; cell > 0; --cell) {
        m_cellStart[cell] = m_cellStart[cell - 1];
    }
    m_cellStart[0] = 0;

    // Each listing's box, by axis: the lows of every listing along x, along
    // y, along z, then the highs likewise, and three floats of padding (a
    // group of four starting at the last listings reads into the next run
    // or the padding).
    m_listingStride = m_cellItems.count;
    m_listingBoxes.count = 0;
    if (!m_listingBoxes.SetCapacity(6u * m_listingStride + 3u)) {
        return false;
    }
    m_listingBoxes.count = 6u * m_listingStride + 3u;
    for (float& value : m_listingBoxes) {
        value = 0.0f;
    }
    for (u32 k = 0; k < m_cellItems.count; ++k) {
        const sBox& box = m_boxes[m_cellItems[k]];
        for (u32 axis = 0; axis < 3; ++axis) {
            m_listingBoxes[axis * m_listingStride + k] = box.lo[axis];
            m_listingBoxes[(axis + 3) * m_listingStride + k] = box.hi[axis];
        }
    }

    // Each cell's listings boxed together: a query that misses a cell's box
    // misses every box the cell lists. An empty cell's box meets nothing.
    m_cellBoxes.count = 0;
    if (!m_cellBoxes.SetCapacity(cellCount)) {
        return false;
    }
    m_cellBoxes.count = cellCount;
    for (u32 cell = 0; cell < cellCount; ++cell) {
        sBox& around = m_cellBoxes[cell];
        around = {{INFINITY, INFINITY, INFINITY, 0.0f}, {-INFINITY, -INFINITY, -INFINITY, 0.0f}};
        for (u32 k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
            const sBox& box = m_boxes[m_cellItems[k]];
            for (int axis = 0; axis < 3; ++axis) {
                around.lo[axis] = std::min(around.lo[axis], box.lo[axis]);
                around.hi[axis] = std::max(around.hi[axis], box.hi[axis]);
            }
        }
    }
    return true;
}

template <bool kFirstOnly>
u32 qcTriangleGrid::Gather(const sBox& query, u32* out) const
{
    // The triangles without a box first, then those of the cells the query
    // reaches whose boxes meet it (the box test without a branch on each).
    u32 count = 0;
    for (u32 i : m_loose) {
        if constexpr (kFirstOnly) {
            return 1;
        }
        if (count == kGatherRoom) {
            return kGatherRoom + 1;
        }
        out[count++] = i;
    }
#if defined(__SSE2__)
    const __m128 queryLo = _mm_loadu_ps(query.lo);
    const __m128 queryHi = _mm_loadu_ps(query.hi);
    const bool apart = _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(queryLo, _mm_loadu_ps(m_bounds.hi)),
                                                  _mm_cmpge_ps(queryHi, _mm_loadu_ps(m_bounds.lo)))) != 15;
#else
    bool apart = false;
    for (int axis = 0; axis < 3; ++axis) {
        apart = apart || query.hi[axis] < m_bounds.lo[axis] || query.lo[axis] > m_bounds.hi[axis];
    }
#endif
    if (apart || m_columns == 0) {
        return count;
    }
#if defined(__SSE2__)
    // Column and Row of the box's corners together: the same operations,
    // four lanes at once.
    const __m128 corners = _mm_setr_ps(query.lo[m_across], query.hi[m_across], query.lo[m_along], query.hi[m_along]);
    const __m128 origin = _mm_loadu_ps(m_origin);
    const __m128 scale = _mm_loadu_ps(m_scale);
    const __m128 last = _mm_loadu_ps(m_last);
    alignas(16) s32 cells[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cells),
                    _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(corners, origin), scale),
                                                           _mm_setzero_ps()),
                                                last)));
    const u32 c0 = static_cast<u32>(cells[0]);
    const u32 c1 = static_cast<u32>(cells[1]);
    const u32 r0 = static_cast<u32>(cells[2]);
    const u32 r1 = static_cast<u32>(cells[3]);
#else
    const u32 c0 = Column(query.lo[m_across]);
    const u32 c1 = Column(query.hi[m_across]);
    const u32 r0 = Row(query.lo[m_along]);
    const u32 r1 = Row(query.hi[m_along]);
#endif
    const u32* items = m_cellItems.items;
    const float* const loX = m_listingBoxes.items;
    const float* const loY = loX + m_listingStride;
    const float* const loZ = loY + m_listingStride;
    const float* const hiX = loZ + m_listingStride;
    const float* const hiY = hiX + m_listingStride;
    const float* const hiZ = hiY + m_listingStride;
#if defined(__SSE2__)
    const __m128 queryLoX = _mm_set1_ps(query.lo[0]);
    const __m128 queryLoY = _mm_set1_ps(query.lo[1]);
    const __m128 queryLoZ = _mm_set1_ps(query.lo[2]);
    const __m128 queryHiX = _mm_set1_ps(query.hi[0]);
    const __m128 queryHiY = _mm_set1_ps(query.hi[1]);
    const __m128 queryHiZ = _mm_set1_ps(query.hi[2]);
#endif
    // Which of the four listings from k on (before end) have boxes that
    // meet the query.
    const auto meetsAt = [&](u32 k, u32 end) {
#if defined(__SSE2__)
        // Written with the listing first, so that no query lane is copied
        // before each comparison; "not high below the query's low" differs
        // from "low at most high" only for a NaN, which a bounded box never
        // holds (and an extra candidate changes no answer).
        const __m128 x = _mm_and_ps(_mm_cmpnlt_ps(_mm_loadu_ps(hiX + k), queryLoX),
                                    _mm_cmple_ps(_mm_loadu_ps(loX + k), queryHiX));
        const __m128 y = _mm_and_ps(_mm_cmpnlt_ps(_mm_loadu_ps(hiY + k), queryLoY),
                                    _mm_cmple_ps(_mm_loadu_ps(loY + k), queryHiY));
        const __m128 z = _mm_and_ps(_mm_cmpnlt_ps(_mm_loadu_ps(hiZ + k), queryLoZ),
                                    _mm_cmple_ps(_mm_loadu_ps(loZ + k), queryHiZ));
        u32 meets = static_cast<u32>(_mm_movemask_ps(_mm_and_ps(x, _mm_and_ps(y, z))));
#else
        u32 meets = 0;
        for (u32 lane = 0; lane < 4; ++lane) {
            const u32 n = k + lane;
            const bool inside = query.lo[0] <= hiX[n] && query.hi[0] >= loX[n] && query.lo[1] <= hiY[n] &&
                                query.hi[1] >= loY[n] && query.lo[2] <= hiZ[n] && query.hi[2] >= loZ[n];
            meets |= static_cast<u32>(inside) << lane;
        }
#endif
        // Lanes past the last listing read the next cell's or the padding:
        // left out.
        if (end - k < 4) {
            meets &= (1u << (end - k)) - 1u;
        }
        return meets;
    };
    const sBox* cellBoxes = m_cellBoxes.items;
    const auto cellMeets = [&](u32 cell) {
#if defined(__SSE2__)
        return _mm_movemask_ps(_mm_and_ps(_mm_cmpnlt_ps(_mm_loadu_ps(cellBoxes[cell].hi), queryLo),
                                          _mm_cmple_ps(_mm_loadu_ps(cellBoxes[cell].lo), queryHi))) == 15;
#else
        bool meets = true;
        for (int axis = 0; axis < 3; ++axis) {
            meets = meets && query.lo[axis] <= cellBoxes[cell].hi[axis] && query.hi[axis] >= cellBoxes[cell].lo[axis];
        }
        return meets;
#endif
    };
    if constexpr (kFirstOnly) {
        // Whether anything at all meets the query: a cell whose box misses
        // it is passed over without a look at its listings.
        for (u32 r = r0; r <= r1; ++r) {
            for (u32 cell = r * m_columns + c0, end = r * m_columns + c1; cell <= end; ++cell) {
                if (!cellMeets(cell)) {
                    continue;
                }
                const u32 last = m_cellStart[cell + 1];
                for (u32 k = m_cellStart[cell]; k < last; k += 4) {
                    if (meetsAt(k, last) != 0) {
                        return 1;
                    }
                }
            }
        }
        return count;
    }
    for (u32 r = r0; r <= r1; ++r) {
        // A row's cells from c0 to c1 list their triangles one after the
        // other; their boxes are tested four listings at a time.
        const u32 first = m_cellStart[r * m_columns + c0];
        const u32 last = m_cellStart[r * m_columns + c1 + 1];
        if (last - first > kGatherRoom - count) {
            return kGatherRoom + 1;
        }
        for (u32 k = first; k < last; k += 4) {
            for (u32 meets = meetsAt(k, last); meets != 0; meets &= meets - 1) {
                out[count++] = items[k + static_cast<u32>(std::countr_zero(meets))];
            }
        }
    }
    return count;
}

bool qcTriangleGrid::Scans() const
{
    return s_fullScan || !m_indexed;
}

bool qcTriangleGrid::ScanRay(const FsRay& ray, float& best, u32& index, u32 from) const
{
    u32 found = 0;
    if (!RayCastTriangles(m_triangles.items + from, m_triangles.end(), ray, best, found)) {
        return false;
    }
    index = found + from;
    return true;
}

inline bool qcTriangleGrid::RayBox(const FsRay& ray, sBox& box, float reach)
{
    // The points the ray reaches at the fractions its test accepts, a
    // little before its origin to a little past the fraction reach (the
    // slack is the whole ray's).
    const float last = reach * kJustAboveOne;
#if defined(__SSE2__)
    const __m128 origin = _mm_setr_ps(ray.origin.x, ray.origin.y, ray.origin.z, 0.0f);
    const __m128 step =
        _mm_mul_ps(_mm_setr_ps(ray.direction.x, ray.direction.y, ray.direction.z, 0.0f), _mm_set1_ps(ray.length));
    const __m128 start = _mm_sub_ps(origin, _mm_mul_ps(step, _mm_set1_ps(kGeometryEpsilon)));
    const __m128 end = _mm_add_ps(origin, _mm_mul_ps(step, _mm_set1_ps(last)));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 size = _mm_add_ps(_mm_and_ps(origin, magnitude), _mm_and_ps(step, magnitude));
    const __m128 slack = _mm_add_ps(_mm_set1_ps(kQuerySlack), _mm_mul_ps(_mm_set1_ps(kQueryRelativeSlack), size));
    _mm_storeu_ps(box.lo, _mm_sub_ps(_mm_min_ps(start, end), slack));
    _mm_storeu_ps(box.hi, _mm_add_ps(_mm_max_ps(start, end), slack));
    const __m128 range = _mm_set1_ps(kRangeFloat);
    const __m128 inside = _mm_and_ps(_mm_cmple_ps(_mm_and_ps(origin, magnitude), range),
                                     _mm_cmple_ps(_mm_and_ps(_mm_add_ps(origin, step), magnitude), range));
    return _mm_movemask_ps(inside) == 15;
#else
    const FcVector step = ray.direction * ray.length;
    const FcVector start = ray.origin - step * kGeometryEpsilon;
    const FcVector end = ray.origin + step * last;
    const auto span = [&box](int axis, float origin, float step, float a, float b) {
        const float slack = kQuerySlack + kQueryRelativeSlack * (std::fabs(origin) + std::fabs(step));
        box.lo[axis] = std::min(a, b) - slack;
        box.hi[axis] = std::max(a, b) + slack;
        return std::fabs(origin) <= kRangeFloat && std::fabs(origin + step) <= kRangeFloat;
    };
    box.lo[3] = 0.0f;
    box.hi[3] = 0.0f;
    return span(0, ray.origin.x, step.x, start.x, end.x) & span(1, ray.origin.y, step.y, start.y, end.y) &
           span(2, ray.origin.z, step.z, start.z, end.z);
#endif
}

inline bool qcTriangleGrid::TestRay(const FsRay& ray, const u32* candidates, u32 count, float& best, u32& index,
                             u32 from) const
{
    // The nearest hit, ties to the earlier triangle: whatever order the
    // candidates come in, that is the one the scan keeps.
    const FsTriangle* triangles = m_triangles.items;
    bool found = false;
    u32 foundIndex = 0;
    for (u32 n = 0; n < count; ++n) {
        const u32 i = candidates[n];
        float t;
        if (i < from || !RayMeetsPlane(triangles[i], ray, t)) {
            continue;
        }
        // Before the first hit strictly below best; after it, an equal
        // fraction also counts when the triangle comes earlier.
        if (!(t < best || (found && t == best && i < foundIndex))) {
            continue;
        }
        if (PointInProjectedTriangle(m_projected.items[i], ray.PointAt(t))) {
            best = t;
            foundIndex = i;
            found = true;
        }
    }
    if (found) {
        index = foundIndex;
    }
    return found;
}

bool qcTriangleGrid::RayCast(const FsRay& ray, float& best, u32& index, u32 from) const
{
    if (from >= m_triangles.count) {
        return false;
    }
    sBox reach;
    const bool inRange = !Scans() && RayBox(ray, reach);
    return RayCastInBox(ray, reach, inRange, best, index, from);
}

inline bool qcTriangleGrid::RayCastInBox(const FsRay& ray, const sBox& box, bool inRange, float& best, u32& index,
                                         u32 from) const
{
    u32 gathered[kGatherRoom];
    const u32 count = inRange ? Gather(box, gathered) : kGatherRoom + 1;
    if (count > kGatherRoom) {
        return ScanRay(ray, best, index, from);
    }
    // Most of a body's sweep rays meet no candidate at all.
    return count != 0 && TestRay(ray, gathered, count, best, index, from);
}

bool qcTriangleGrid::RayCastWithin(const FsRay& ray, float& best, u32& index, float reach) const
{
    // A hit on the first part of the ray is the answer: a nearer hit, or
    // one as near on an earlier triangle, would lie on that part too.
    if (!(reach >= 0.0f && reach < 1.0f) || Scans() || m_triangles.count == 0) {
        return RayCast(ray, best, index);
    }
    sBox near;
    u32 gathered[kGatherRoom];
    const u32 count = RayBox(ray, near, reach) ? Gather(near, gathered) : kGatherRoom + 1;
    if (count <= kGatherRoom) {
        float t = best;
        u32 nearest = index;
        if (TestRay(ray, gathered, count, t, nearest, 0) && t <= reach) {
            best = t;
            index = nearest;
            return true;
        }
    }
    return RayCast(ray, best, index);
}

bool qcTriangleGrid::CastRays(const FsRay* rays, u32 count, float& best, u32& index, u32& ray, u32 from) const
{
    // A body's sweep rays lie close together, and as often as not nowhere
    // near a triangle: when nothing the grid holds meets the box around all
    // of them, none of them can hit (each ray's candidates meet that box).
    constexpr u32 kMostTogether = 8;
    if (count <= kMostTogether && count > 1 && from < m_triangles.count && !Scans()) {
        sBox boxes[kMostTogether];
        bool inRange = true;
        for (u32 r = 0; r < count; ++r) {
            inRange = RayBox(rays[r], boxes[r]) && inRange;
        }
        if (inRange) {
            sBox all = boxes[0];
#if defined(__SSE2__)
            __m128 lo = _mm_loadu_ps(all.lo);
            __m128 hi = _mm_loadu_ps(all.hi);
            for (u32 r = 1; r < count; ++r) {
                lo = _mm_min_ps(lo, _mm_loadu_ps(boxes[r].lo));
                hi = _mm_max_ps(hi, _mm_loadu_ps(boxes[r].hi));
            }
            _mm_storeu_ps(all.lo, lo);
            _mm_storeu_ps(all.hi, hi);
#else
            for (u32 r = 1; r < count; ++r) {
                for (int axis = 0; axis < 3; ++axis) {
                    all.lo[axis] = std::min(all.lo[axis], boxes[r].lo[axis]);
                    all.hi[axis] = std::max(all.hi[axis], boxes[r].hi[axis]);
                }
            }
#endif
            if (Gather<true>(all, nullptr) == 0) {
                return false;
            }
            bool improved = false;
            for (u32 r = 0; r < count; ++r) {
                if (RayCastInBox(rays[r], boxes[r], true, best, index, from)) {
                    ray = r;
                    improved = true;
                }
            }
            return improved;
        }
    }
    bool improved = false;
    for (u32 r = 0; r < count; ++r) {
        if (RayCast(rays[r], best, index, from)) {
            ray = r;
            improved = true;
        }
    }
    return improved;
}

bool qcTriangleGrid::CollectTouching(const FcBoundingSphere& sphere, FcArray<u32>& out, u32 from) const
{
    const u32 count = m_triangles.count;
    const FsTriangle* triangles = m_triangles.items;
    const u32 start = out.count;
    bool kept = true;
    const auto test = [&](u32 i) {
        if (i >= from && TriangleHitsSphere(triangles[i], sphere)) {
            kept = out.Add(i) != nullptr && kept;
        }
    };

    const double radius = std::max(static_cast<double>(sphere.radius),
                                   std::sqrt(std::max(static_cast<double>(sphere.radius_squared), 0.0)));
    sBox query;
    query.lo[3] = 0.0f;
    query.hi[3] = 0.0f;
    bool inRange = std::isfinite(sphere.radius) && std::isfinite(sphere.radius_squared) && radius <= kRange;
    for (int axis = 0; axis < 3; ++axis) {
        const double centre = Get(sphere.position, axis);
        inRange = inRange && std::fabs(centre) <= kRange;
        const double reach = kSphereReach * radius + kFixedMargin + kDistanceMargin * std::fabs(centre);
        query.lo[axis] = Down(centre - reach);
        query.hi[axis] = Up(centre + reach);
    }
    u32 gathered[kGatherRoom];
    const u32 found = Scans() || !inRange ? kGatherRoom + 1 : Gather(query, gathered);
    if (found > kGatherRoom) {
        for (u32 i = from; i < count; ++i) {
            test(i);
        }
        return kept;
    }
    for (u32 n = 0; n < found; ++n) {
        test(gathered[n]);
    }
    // A triangle listed in several cells was gathered once for each.
    std::sort(out.items + start, out.items + out.count);
    out.count = static_cast<u32>(std::unique(out.items + start, out.items + out.count) - out.items);
    return kept;
}

bool qcTriangleGrid::RayCastWithin(const qcTriangleGrid* grid, const FsTriangle* triangles, u32 count,
                                   const FsRay& ray, float& best, u32& index, float reach)
{
    if (grid != nullptr && grid->Indexes(triangles, count)) {
        return grid->RayCastWithin(ray, best, index, reach);
    }
    return triangles != nullptr && RayCastTriangles(triangles, triangles + count, ray, best, index);
}

bool qcTriangleGrid::CastRays(const qcTriangleGrid* grid, const FsTriangle* triangles, u32 count, const FsRay* rays,
                              u32 rayCount, float& best, u32& index, u32& ray)
{
    if (grid != nullptr && grid->Indexes(triangles, count)) {
        return grid->CastRays(rays, rayCount, best, index, ray);
    }
    bool improved = false;
    for (u32 r = 0; triangles != nullptr && r < rayCount; ++r) {
        if (RayCastTriangles(triangles, triangles + count, rays[r], best, index)) {
            ray = r;
            improved = true;
        }
    }
    return improved;
}
