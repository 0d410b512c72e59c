#include "sim/ai/qcAISegment.h"

#include "sim/ai/TrackDistanceScale.h"
#include "sim/geometry/GeometryTests.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

FC_DEFINE_CLASS(qcAISegment, FiObject, GetGameModule)
{
    FC_FIELD(planes);
    FC_FIELD(base_line_start_x);
    FC_FIELD(base_line_start_y);
    FC_FIELD(start_z);
    FC_FIELD(p_next);
    FC_FIELD(p_prev);
    FC_FIELD(flags);
}

namespace {

bool InUnitRange(float f)
{
    return f >= 0.0f && f <= 1.0f;
}

FcVector Corner(const FcPlane& a, const FcPlane& b, const FcPlane& c)
{
    FcVector point;
    IntersectThreePlanes(a, b, c, point);
    return point;
}

// The fraction across a section size of an offset (track units) from the
// base line's fraction.
float FractionFromOffset(float base, float offset, float size)
{
    return base + offset * kTrackUnitsToWorld / size;
}

// The side planes of GetSectionSize's corners: the corner at ceiling and
// side 0, the one along the ceiling at side 1 and the one down side 0 at the
// floor, each with the cross plane.
constexpr u32 kCornerB[3] = {qcAISegment::kCeiling, qcAISegment::kCeiling, qcAISegment::kSideU0};
constexpr u32 kCornerC[3] = {qcAISegment::kSideU0, qcAISegment::kSideU1, qcAISegment::kFloor};
constexpr u32 kSidePlanes = 4;
static_assert(qcAISegment::kCeiling < kSidePlanes && qcAISegment::kSideU0 < kSidePlanes &&
              qcAISegment::kSideU1 < kSidePlanes && qcAISegment::kFloor < kSidePlanes);

// Whether the four side planes at a are, bit for bit, those at b.
bool SameSides(const FcPlane* a, const FcPlane* b)
{
    static_assert(sizeof(FcPlane) == 4 * sizeof(float));
#if defined(__SSE2__)
    // Four 16-byte compares rather than eight 8-byte ones.
    const auto at = [](const FcPlane* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i low = _mm_and_si128(_mm_cmpeq_epi32(at(a), at(b)), _mm_cmpeq_epi32(at(a + 1), at(b + 1)));
    const __m128i high = _mm_and_si128(_mm_cmpeq_epi32(at(a + 2), at(b + 2)), _mm_cmpeq_epi32(at(a + 3), at(b + 3)));
    return _mm_movemask_epi8(_mm_and_si128(low, high)) == 0xFFFF;
#else
    return std::memcmp(a, b, kSidePlanes * sizeof(FcPlane)) == 0;
#endif
}

// The point of a section at fractions u and v (both within 0..1) in a cross
// plane: IntersectThreePlanes of the blended side planes and the cross
// plane. With SSE2 each plane's four floats sit in one register and every
// product, difference and sum is the one the plain formulas make, in the same
// order, lane by lane: the same floats, in fewer instructions.
#if defined(__SSE2__)
__m128 PlaneLanes(const FcPlane& p)
{
    static_assert(sizeof(FcPlane) == 4 * sizeof(float));
    return _mm_loadu_ps(&p.n.x);
}

template <int i>
__m128 Broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

// The first three lanes' sum, first plus second, then the third.
float SumOfThree(__m128 v)
{
    return (_mm_cvtss_f32(v) + _mm_cvtss_f32(Broadcast<1>(v))) + _mm_cvtss_f32(Broadcast<2>(v));
}

// u × v in the first three lanes: u.yzx v.zxy - u.zxy v.yzx.
__m128 CrossLanes(__m128 u, __m128 v)
{
    const auto yzx = [](__m128 w) { return _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 0, 2, 1)); };
    const auto zxy = [](__m128 w) { return _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 1, 0, 2)); };
    return _mm_sub_ps(_mm_mul_ps(yzx(u), zxy(v)), _mm_mul_ps(zxy(u), yzx(v)));
}

// BlendPlanes, FcPlane::Set's normalising included.
__m128 BlendLanes(const FcPlane& a, const FcPlane& b, float s)
{
    const float r = 1.0f - s;
    const __m128 blended = _mm_sub_ps(_mm_mul_ps(PlaneLanes(a), _mm_set1_ps(s)), _mm_mul_ps(PlaneLanes(b), _mm_set1_ps(r)));
    const float m = SumOfThree(_mm_mul_ps(blended, blended));
    if (std::fabs(m - 1.0f) < 0.000001f) {
        return blended;
    }
    return _mm_mul_ps(blended, _mm_set1_ps(1.0f / std::sqrt(m)));
}

void PointInside(const FcPlane* p, const FcPlane& cross, float u, float v, FcVector& out)
{
    // IntersectThreePlanes(a, b, c) with a the blend across, b the cross
    // plane and c the blend down.
    const __m128 a = BlendLanes(p[qcAISegment::kSideU1], p[qcAISegment::kSideU0], u);
    const __m128 b = PlaneLanes(cross);
    const __m128 c = BlendLanes(p[qcAISegment::kFloor], p[qcAISegment::kCeiling], v);
    const __m128 bc = CrossLanes(b, c);
    const __m128 ca = CrossLanes(c, a);
    const __m128 ab = CrossLanes(a, b);
    const float scale = 1.0f / (0.0f - SumOfThree(_mm_mul_ps(a, bc)));
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(bc, Broadcast<3>(a)), _mm_mul_ps(ca, Broadcast<3>(b))),
                                  _mm_mul_ps(ab, Broadcast<3>(c)));
    float point[4];
    _mm_storeu_ps(point, _mm_mul_ps(sum, _mm_set1_ps(scale)));
    out = {point[0], point[1], point[2]};
}
#else
void PointInside(const FcPlane* p, const FcPlane& cross, float u, float v, FcVector& out)
{
    IntersectThreePlanes(BlendPlanes(p[qcAISegment::kSideU1], p[qcAISegment::kSideU0], u), cross,
                         BlendPlanes(p[qcAISegment::kFloor], p[qcAISegment::kCeiling], v), out);
}
#endif

}  // namespace

bool qcAISegment::HasGeometry() const
{
    return planes.count >= kPlaneCount && p_next != nullptr && p_next->planes.count >= kPlaneCount;
}

FcPlane qcAISegment::CrossPlane(float t) const
{
    return BlendPlanes(planes[kEnd], planes[kStart], t);
}

float qcAISegment::BaseLineU(float t) const
{
    return (1.0f - t) * base_line_start_x + t * p_next->base_line_start_x;
}

float qcAISegment::BaseLineV(float t) const
{
    return (1.0f - t) * base_line_start_y + t * p_next->base_line_start_y;
}

void qcAISegment::EvaluatePoint(float u, float v, float t, FcVector& out) const
{
    EvaluatePointIn(CrossPlane(t), u, v, out);
}

// The three corners intersected together; the side planes' part done when
// the section loaded, while they are the planes it was done for.
inline void qcAISegment::MeasureIn(const FcPlane& cross, float& width, float& height) const
{
    if (m_sectionPairsSet && planes.count >= kSidePlanes && SameSides(planes.items, m_sectionSides)) {
        // The corners' distances from the first, measured in lanes too.
        float distances[4];
        m_sectionPairs.DistancesFromFirst(cross, distances);
        width = distances[1];
        height = distances[2];
        return;
    }
    MeasureByCorners(cross, width, height);
}

void qcAISegment::MeasureByCorners(const FcPlane& cross, float& width, float& height) const
{
    const FcPlane* p = planes.items;
    const FcPlane* const a[3] = {&cross, &cross, &cross};
    const FcPlane* const b[3] = {&p[kCornerB[0]], &p[kCornerB[1]], &p[kCornerB[2]]};
    const FcPlane* const c[3] = {&p[kCornerC[0]], &p[kCornerC[1]], &p[kCornerC[2]]};
    FcVector corners[3];
    IntersectThreePlanes(a, b, c, 3, corners);
    width = (corners[1] - corners[0]).Length();
    height = (corners[2] - corners[0]).Length();
}

void qcAISegment::PointAtOffsets(float x, float y, float t, FcVector& out) const
{
    // OffsetsToFractions, then EvaluatePoint, in the one cross plane, with
    // the usual case (a point inside the section) worked out here.
    const FcPlane cross = CrossPlane(t);
    float width;
    float height;
    MeasureIn(cross, width, height);
    const float u = FractionFromOffset(BaseLineU(t), x, width);
    const float v = FractionFromOffset(BaseLineV(t), y, height);
    if (InUnitRange(u) && InUnitRange(v)) {
        PointInside(planes.items, cross, u, v, out);
        return;
    }
    EvaluatePointIn(cross, u, v, out);
}

void qcAISegment::EvaluatePointIn(const FcPlane& cross, float u, float v, FcVector& out) const
{
    const FcPlane* p = planes.items;
    const bool uInside = InUnitRange(u);
    const bool vInside = InUnitRange(v);
    if (uInside && vInside) {
        PointInside(p, cross, u, v, out);
    } else if (vInside) {
        const FcPlane planeV = BlendPlanes(p[kFloor], p[kCeiling], v);
        const FcVector a = Corner(p[kSideU0], cross, planeV);
        const FcVector b = Corner(p[kSideU1], cross, planeV);
        out = a + (b - a) * u;
    } else if (uInside) {
        const FcPlane planeU = BlendPlanes(p[kSideU1], p[kSideU0], u);
        const FcVector a = Corner(p[kCeiling], cross, planeU);
        const FcVector b = Corner(p[kFloor], cross, planeU);
        out = a + (b - a) * v;
    } else {
        const FcVector c01 = Corner(cross, p[kCeiling], p[kSideU0]);
        const FcVector c03 = Corner(cross, p[kCeiling], p[kSideU1]);
        const FcVector c21 = Corner(cross, p[kFloor], p[kSideU0]);
        const FcVector c23 = Corner(cross, p[kFloor], p[kSideU1]);
        const FcVector e0 = c01 + (c03 - c01) * u;
        const FcVector e2 = c21 + (c23 - c21) * u;
        out = e0 + (e2 - e0) * v;
    }
}

void qcAISegment::PrepareSectionPairs()
{
    m_sectionPairsSet = planes.count >= kSidePlanes;
    if (!m_sectionPairsSet) {
        return;
    }
    const FcPlane* p = planes.items;
    const FcPlane* const b[3] = {&p[kCornerB[0]], &p[kCornerB[1]], &p[kCornerB[2]]};
    const FcPlane* const c[3] = {&p[kCornerC[0]], &p[kCornerC[1]], &p[kCornerC[2]]};
    m_sectionPairs.Set(b, c, 3);
    std::memcpy(m_sectionSides, p, sizeof m_sectionSides);
}

void qcAISegment::GetSectionSize(const FcPlane& cross, float& width, float& height) const
{
    MeasureIn(cross, width, height);
}

void qcAISegment::FractionsToOffsets(float u, float v, float t, float offsets[2]) const
{
    float width;
    float height;
    GetSectionSize(CrossPlane(t), width, height);
    offsets[0] = (u - BaseLineU(t)) * width * TrackDistanceScale;
    offsets[1] = (v - BaseLineV(t)) * height * TrackDistanceScale;
}

void qcAISegment::OffsetsToFractions(float x, float y, float t, float fractions[2]) const
{
    float width;
    float height;
    GetSectionSize(CrossPlane(t), width, height);
    fractions[0] = FractionFromOffset(BaseLineU(t), x, width);
    fractions[1] = FractionFromOffset(BaseLineV(t), y, height);
}

float qcAISegment::FloorDistance(float x, float y, float t) const
{
    float width;
    float height;
    GetSectionSize(CrossPlane(t), width, height);
    return (1.0f - FractionFromOffset(BaseLineV(t), y, height)) * height;
}

void qcAISegment::GetWallDistances(float u, float v, float t, float distances[4]) const
{
    float width;
    float height;
    GetSectionSize(CrossPlane(t), width, height);
    distances[0] = u * width;
    distances[1] = (1.0f - u) * width;
    distances[2] = v * height;
    distances[3] = (1.0f - v) * height;
}

bool qcAISegment::ClampLateralOffset(float t, float offsets[2], float margin) const
{
    // The lateral offsets of the side walls (FractionsToOffsets at u 0 and
    // 1), the section measured once; the vertical offset plays no part.
    float width;
    float height;
    GetSectionSize(CrossPlane(t), width, height);
    const float base = BaseLineU(t);
    float lo = (0.0f - base) * width * TrackDistanceScale + margin * TrackDistanceScale;
    float hi = (1.0f - base) * width * TrackDistanceScale - margin * TrackDistanceScale;
    if (lo > hi) {
        lo = hi = (lo + hi) * 0.5f;
    }
    if (lo > offsets[0]) {
        offsets[0] = lo;
        return true;
    }
    if (offsets[0] > hi) {
        offsets[0] = hi;
        return true;
    }
    return false;
}

float qcAISegment::ComputeLength() const
{
    FcVector start;
    FcVector next;
    EvaluatePoint(base_line_start_x, base_line_start_y, 0.0f, start);
    p_next->EvaluatePoint(base_line_start_x, base_line_start_y, 0.0f, next);
    return (start - next).Length() * TrackDistanceScale;
}

void qcAISegment::ShiftBoundaries(float shift)
{
    if (planes.count < kPlaneCount) {
        return;
    }
    end_distance_read = planes[kEnd].d;
    start_distance_read = planes[kStart].d;
    boundary_shift = shift;
    AfterSave();
}

void qcAISegment::BeforeSave()
{
    if (boundary_shift != 0.0f && planes.count >= kPlaneCount) {
        planes[kEnd].d = end_distance_read;
        planes[kStart].d = start_distance_read;
    }
}

void qcAISegment::AfterSave()
{
    if (boundary_shift != 0.0f && planes.count >= kPlaneCount) {
        planes[kEnd].d = end_distance_read - boundary_shift;
        planes[kStart].d = start_distance_read + boundary_shift;
    }
}

void qcAISegment::PostLoad()
{
    // The reader runs this before the loader has validated the track, so a
    // malformed section gets no length rather than a read out of bounds.
    length = HasGeometry() ? ComputeLength() : 0.0f;
    PrepareSectionPairs();
}
