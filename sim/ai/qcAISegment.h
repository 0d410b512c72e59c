#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcPlane.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "sim/geometry/GeometryTests.h"

// One AI section of the track: a six-sided volume in a closed ring of
// sections, which gives a body its track coordinate (section, fractions
// across and along it, lap distance) and turns such coordinates back into
// world points. Sections belong to the track segments that list them.
//
// Every plane normal points into the section, so a point inside has a
// non-negative signed distance from all six. Plane roles:
//   0  the side where the vertical fraction v is 0 (the ceiling side)
//   1  the side where the lateral fraction u is 0
//   2  the side where v is 1 (the floor side; its normal is the track's up)
//   3  the side where u is 1
//   4  the end plane (normal pointing back toward the start)
//   5  the start plane (normal pointing forward)
// Lap distances, start_z, length and offsets are in track units (world
// lengths times TrackDistanceScale).
class qcAISegment : public FiObject {
    FC_DECLARE_CLASS(qcAISegment);

public:
    static constexpr u32 kPlaneCount = 6;
    static constexpr u32 kCeiling = 0;
    static constexpr u32 kSideU0 = 1;
    static constexpr u32 kFloor = 2;
    static constexpr u32 kSideU1 = 3;
    static constexpr u32 kEnd = 4;
    static constexpr u32 kStart = 5;

    qcAISegment() = default;

    // Whether this section and its successor hold the six planes that the
    // geometry below reads. Loaded tracks are validated before use, so the
    // queries themselves do not check.
    bool HasGeometry() const;

    // The cross plane at fraction t: the start plane (reversed) at 0, the end
    // plane at 1.
    FcPlane CrossPlane(float t) const;
    // The base line's fractions at fraction t along the section.
    float BaseLineU(float t) const;
    float BaseLineV(float t) const;

    // The point of the section at fractions u (across), v (ceiling to floor)
    // and t (along); fractions outside 0..1 extrapolate.
    void EvaluatePoint(float u, float v, float t, FcVector& out) const;
    // The point at offsets x, y (track units) from the base line and
    // fraction t: EvaluatePoint of OffsetsToFractions' answer, the cross
    // plane worked out once.
    void PointAtOffsets(float x, float y, float t, FcVector& out) const;
    // Width (plane 1 to plane 3) and height (plane 0 to plane 2) in world
    // units, measured in the given cross plane.
    void GetSectionSize(const FcPlane& cross, float& width, float& height) const;
    // Fractions at t to offsets from the base line (track units), and back.
    void FractionsToOffsets(float u, float v, float t, float offsets[2]) const;
    void OffsetsToFractions(float x, float y, float t, float fractions[2]) const;
    // World distances from plane 1, to plane 3, from plane 0 and to plane 2.
    void GetWallDistances(float u, float v, float t, float distances[4]) const;
    // The world distance to plane 2 (the floor) from the point at offsets x,
    // y and fraction t: GetWallDistances' last of OffsetsToFractions' answer,
    // measuring the section once.
    float FloorDistance(float x, float y, float t) const;
    // Keeps the lateral offset at least margin (world units) inside the side
    // walls; true when it had to be changed. The vertical offset stays.
    bool ClampLateralOffset(float t, float offsets[2], float margin) const;

    // The straight distance (track units) from this section's base-line start
    // to the next section's, both taken with this section's fractions.
    float ComputeLength() const;
    // Sets length from ComputeLength; a section without geometry gets 0.
    void PostLoad() override;
    // The start and end planes go to the file as they were read (without
    // boundary_shift).
    void BeforeSave() override;
    void AfterSave() override;
    // Moves the end plane back by shift and the start plane forward (the
    // common track does this to the first section of every segment once it
    // is loaded), keeping the shift for the save.
    void ShiftBoundaries(float shift);

    FcArray<FcPlane> planes;
    float base_line_start_x = 0.5f;
    float base_line_start_y = 0.5f;
    float start_z = 0.0f;
    qcAISegment* p_next = nullptr;
    qcAISegment* p_prev = nullptr;
    u32 flags = 0;

    // Not reflected: computed when loaded.
    float length = 0.0f;
    // Not reflected: the shift of ShiftBoundaries (0 until then), and the
    // end and start planes' distances before it.
    float boundary_shift = 0.0f;
    float end_distance_read = 0.0f;
    float start_distance_read = 0.0f;
    // Not reflected: the place in the current track's section index
    // (qcCommonTrack::BuildSectionIndex), which tells whether it holds this.
    u32 ring_index = 0;

private:
    // EvaluatePoint in the cross plane at its t.
    void EvaluatePointIn(const FcPlane& cross, float u, float v, FcVector& out) const;
    // GetSectionSize, inline for the queries of this section's own file.
    void MeasureIn(const FcPlane& cross, float& width, float& height) const;
    // Its corners each met afresh: for side planes changed since the load.
    void MeasureByCorners(const FcPlane& cross, float& width, float& height) const;
    // Sets m_sectionPairs from the side planes as they are now.
    void PrepareSectionPairs();

    // The pairs of side planes GetSectionSize meets the cross plane with,
    // set when the section loads, with the side planes they were set from:
    // used while the planes are still those, bit for bit.
    FcPlanePairs m_sectionPairs;
    FcPlane m_sectionSides[4];
    bool m_sectionPairsSet = false;
};

// The plane s·a − (1 − s)·b, normalised: the points whose fraction
// d_b / (d_b + d_a) is s. In the header: every point of a section the AI
// asks for blends three.
inline FcPlane BlendPlanes(const FcPlane& a, const FcPlane& b, float s)
{
    const float r = 1.0f - s;
    FcPlane blended;
    blended.Set(a.n * s - b.n * r, a.d * s - b.d * r);
    return blended;
}
