/*
 * Keeps a body's hull, bounds, pose and track links in step with one another. PostLoad turns the
 * loaded hull into eight finite points and takes the bounds from them; SetPlacement sizes the
 * track-space extent from those bounds, so PostLoad or UseDefaultHull has to come first.
 * SetPlacement also saves the old pose before taking a new one, and BuildSweepRays works from that
 * pair.
 */
#include "sim/bodies/qiSim.h"

#include "core/maths/FcBox.h"
#include "core/maths/FsRay.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAISegment.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <algorithm>
#include <cmath>

namespace {

void DefaultHullCorners(FcVector corners[qiSim::kHullPoints])
{
    FcBox box;
    box.centre = (kDefaultHullMinimum + kDefaultHullMaximum) * 0.5f;
    box.extents = (kDefaultHullMaximum - kDefaultHullMinimum) * 0.5f;
    box.GetCorners(corners);
}

void GrowBounds(FcBoundingBox& bounds, const FcVector& p)
{
    if (!bounds.valid) {
        bounds.Set(p.x, p.y, p.z, p.x, p.y, p.z);
        return;
    }
    bounds.Set(std::fmin(bounds.xmin, p.x), std::fmin(bounds.ymin, p.y), std::fmin(bounds.zmin, p.z),
               std::fmax(bounds.xmax, p.x), std::fmax(bounds.ymax, p.y), std::fmax(bounds.zmax, p.z));
}

bool IsFinite(float v)
{
    return std::isfinite(v);
}

}  // namespace

bool IsFiniteVector(const FcVector& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

bool IsFiniteQuaternion(const FcQuaternion& q)
{
    return IsFinite(q.w) && IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z);
}

FC_DEFINE_ABSTRACT_CLASS(qiSim, FiObject, GetGameModule)
{
    FC_FIELD(collision_points);
}

qiSim::qiSim() = default;

qiSim::qiSim(const qiSim&) : FiObject()
{
    UseDefaultHull();
}

qiSim::~qiSim()
{
    if (track != nullptr) {
        RemoveSimFromTrack(track, this);
    }
}

void qiSim::SetName(const FcString& newName)
{
    name = newName;
}

const FcString& qiSim::GetName() const
{
    return name;
}

void qiSim::UseDefaultHull()
{
    FcVector corners[kHullPoints];
    DefaultHullCorners(corners);
    // Without memory the hull is left empty and the bounds cleared, so that count never names
    // points that have no room; the sweep then has no rays.
    if (collision_points.capacity < kHullPoints && !collision_points.SetCapacity(kHullPoints)) {
        collision_points.count = 0;
        bounds.Clear();
        return;
    }
    collision_points.count = kHullPoints;
    for (u32 i = 0; i < kHullPoints; ++i) {
        collision_points[i] = corners[i];
    }
    bounds.Set(kDefaultHullMinimum.x, kDefaultHullMinimum.y, kDefaultHullMinimum.z, kDefaultHullMaximum.x,
               kDefaultHullMaximum.y, kDefaultHullMaximum.z);
}

void qiSim::PostLoad()
{
    previous_position = position;
    previous_orientation = orientation;
    if (collision_points.count == 0) {
        UseDefaultHull();
        return;
    }
    // A hull of fewer than eight points (or with points that are not
    // numbers) is completed from the default hull, since everything that
    // reads the hull reads eight points.
    if (collision_points.count < kHullPoints || !std::all_of(collision_points.begin(),
                                                             collision_points.begin() + kHullPoints,
                                                             IsFiniteVector)) {
        FcVector corners[kHullPoints];
        DefaultHullCorners(corners);
        // Taken before count is raised to eight, since it tells loaded points from new ones. With
        // five points loaded and the one at index 2 not finite, indices 2, 5, 6 and 7 come from
        // the default corners.
        const u32 loaded = collision_points.count;
        if (collision_points.capacity < kHullPoints && !collision_points.SetCapacity(kHullPoints)) {
            UseDefaultHull();
            return;
        }
        collision_points.count = kHullPoints;
        for (u32 i = 0; i < kHullPoints; ++i) {
            if (i >= loaded || !IsFiniteVector(collision_points[i])) {
                collision_points[i] = corners[i];
            }
        }
    }
    // A finite hull of more than eight points keeps the extra ones, but they do not widen the
    // bounds.
    bounds.Clear();
    for (u32 i = 0; i < kHullPoints; ++i) {
        GrowBounds(bounds, collision_points[i]);
    }
}

// The previous position stays as it was, so a sweep built before the next SetPlacement spans this
// jump too. The segment is not searched for again.
void qiSim::SetPosition(const FcVector& p)
{
    position = p;
    if (cursor.p_segment != nullptr) {
        UpdateTrackCursor(cursor, position);
    }
}

void qiSim::SetTrack(qcServerTrack* newTrack)
{
    track = newTrack;
    segment = nullptr;
    if (track == nullptr) {
        return;
    }
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    qcTrackSegment* first = common != nullptr ? common->GetFirstSegment() : nullptr;
    if (first == nullptr) {
        return;
    }
    segment = FindTrackSegment(position, first);
    if (segment != nullptr) {
        cursor.p_segment = segment->GetFirstAISegment();
    }
}

void qiSim::GetPlacement(qsSimState& out) const
{
    out.segment = segment;
    out.cursor = cursor;
    out.position = position;
    out.orientation = orientation;
}

void qiSim::SetPlacement(const qsSimState& in)
{
    // Must precede the assignments below. A second call in the same step makes the first call's
    // pose the previous one, and the sweep then covers only the second move.
    previous_position = position;
    previous_orientation = orientation;
    segment = in.segment;
    cursor = in.cursor;
    position = IsFiniteVector(in.position) ? in.position : FcVector{};
    orientation = IsFiniteQuaternion(in.orientation) ? in.orientation : FcQuaternion{};
    // One bad number resets the whole cursor except its section. This comes before the extent,
    // which would otherwise take the bad number into its limits.
    if (!IsFinite(cursor.offset_x) || !IsFinite(cursor.offset_y) || !IsFinite(cursor.t) ||
        !IsFinite(cursor.lap_distance)) {
        qsAISegmentCursor reset;
        reset.p_segment = cursor.p_segment;
        cursor = reset;
    }

    const float k = TrackDistanceScale;
    // A quarter of the hull's size goes to each side of the cursor: the default width of 5.6336
    // gives hx = 1.4084 x k, a box 2.8168 x k wide.
    const float hx = k * (bounds.xmax - bounds.xmin) * 0.25f;
    const float hy = k * (bounds.ymax - bounds.ymin) * 0.25f;
    const float hz = k * (bounds.zmax - bounds.zmin) * 0.25f;
    track_extent[0] = cursor.offset_x - hx;
    track_extent[1] = cursor.offset_y - hy;
    track_extent[2] = cursor.lap_distance - hz;
    track_extent[3] = cursor.offset_x + hx;
    track_extent[4] = cursor.offset_y + hy;
    track_extent[5] = cursor.lap_distance + hz;
}

const FcVector* qiSim::TurnedHull(const FcQuaternion& q, FcVector (&room)[kHullPoints]) const
{
    if (collision_points.count >= kHullPoints) {
        return m_turnedHull.Turn(collision_points.items, q);
    }
    // With a short hull only the first count entries of room are written, so callers must stop at
    // count, as BuildSweepRays does.
    for (u32 i = 0; i < collision_points.count; ++i) {
        FcQuaternion::RotateVector(room[i], collision_points[i], q);
    }
    return room;
}

u32 qiSim::BuildSweepRays(FsRay* out, u32 room) const
{
    // No move in any of the seven components of the pose: no sweep.
    const FcQuaternion& q = orientation;
    const FcQuaternion& p = previous_orientation;
    // The components are compared, not the rotations: q and -q turn the hull alike but differ
    // here. Such a pair passes this test, and the check on each point below then drops the rays.
    if ((position - previous_position).IsSmall() &&
        FcVector{q.x - p.x, q.y - p.y, q.z - p.z}.IsSmall() && std::fabs(q.w - p.w) < 0.000001f) {
        return 0;
    }
    const u32 points = std::min(collision_points.count, kHullPoints);
    FcVector turned[2][kHullPoints];
    // Both results are read together in the loop, so each call gets its own room; with one shared
    // room a short hull's second turn would overwrite the first.
    const FcVector* before = TurnedHull(previous_orientation, turned[0]);
    const FcVector* after = TurnedHull(orientation, turned[1]);
    u32 rays = 0;
    for (u32 i = 0; i < points; ++i) {
        const FcVector start = before[i] + previous_position;
        const FcVector end = after[i] + position;
        if ((end - start).IsSmall()) {
            continue;
        }
        // Counting goes on when out is full: with room for 3 and 8 moved points, 3 rays are
        // written and 8 is returned.
        if (rays < room) {
            out[rays].SetFromPoints(start, end);
        }
        ++rays;
    }
    return rays;
}
