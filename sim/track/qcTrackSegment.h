#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcBoundingSphere.h"
#include "core/maths/FcBox.h"
#include "core/maths/FcPlane.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "sim/ai/qcAIAvoidanceKnowledge.h"
#include "sim/geometry/qcTriangleGrid.h"
#include "sim/track/qsCollisionTriangle.h"

class qcAISegment;

// One stretch of the track in the ring of segments: its collision triangles
// (indexing the common track's packed vertices), the planes and volumes that
// tell whether a point lies in it, its AI sections and the AI's obstacles.
// A segment owns its AI sections.
class qcTrackSegment : public FiObject {
    FC_DECLARE_CLASS(qcTrackSegment);

public:
    // Triangles that the respawn's query passes over (the first ones of every
    // segment); generated segments put their floor after them.
    static constexpr u32 kRespawnSkippedTriangles = 24;

    qcTrackSegment();
    // A copy has AI sections of its own (copies of these, linked to each
    // other as these are), so that the copy and this can both be destroyed.
    qcTrackSegment(const qcTrackSegment& other);
    qcTrackSegment& operator=(const qcTrackSegment&) = delete;
    // Destroys the AI sections, in list order.
    ~qcTrackSegment() override;

    // The first AI section, which stands for the segment; null without one.
    qcAISegment* GetFirstAISegment() const { return ai_segments.count != 0 ? ai_segments[0] : nullptr; }

    // The membership tests of the segment search: inside the bounding sphere
    // (r squared here, not the stored square), and between the previous
    // segment's exit plane (exclusive) and this one's (inclusive).
    bool SphereContains(const FcVector& p) const;
    bool PlanesContain(const FcVector& p) const;

    // The segment whose bounding box centre is nearest p, from start round
    // the ring. A p that is not finite is set to the origin and searched
    // again; null only when even that finds nothing.
    static qcTrackSegment* FindNearestSegment(qcTrackSegment* start, FcVector& p);

    // The grid over this segment's triangles when it holds as many as the
    // segment now does; null otherwise (the queries then scan).
    const qcTriangleGrid* GetCollisionGrid() const
    {
        return collision_grid.IsIndexed() && collision_grid.GetCount() == collision_tris.count ? &collision_grid
                                                                                                : nullptr;
    }

    // Adds shift to the exit plane's distance (the common track does this
    // once it is loaded), keeping the distance as read for a save.
    void ShiftExitPlane(float shift);
    // The exit plane goes to the file as it was read.
    void BeforeSave() override;
    void AfterSave() override;

    u32 index = 0;
    qcTrackSegment* p_next = nullptr;
    qcTrackSegment* p_prev = nullptr;
    FcArray<qsCollisionTriangle> collision_tris;
    FcPlane exit_plane;  // n forward: this segment's points give n·p + d <= 0
    FcBoundingBox bounding_box;
    FcBoundingSphere bounding_sphere;
    FcPOD32Array<qcAISegment*> ai_segments;
    FcBox box;
    FcArray<qcAIAvoidanceKnowledge> obstacles;

    // Not reflected: what ShiftExitPlane added to the exit plane's distance
    // (0 until then), and the distance before it.
    float boundary_shift = 0.0f;
    float exit_distance_read = 0.0f;

    // Not reflected: the triangles expanded into world space with the grid
    // that finds those near a ray or sphere, built once when the track loads
    // (qcCommonTrack::BuildCollisionGrids). A copy starts without one.
    qcTriangleGrid collision_grid;

    // Not reflected: the segments whose obstacles the AI's look-ahead of
    // obstacles_ahead_reach from here takes in (those holding any, in ring
    // order), worked out the first time the AI looks from here: the ring,
    // the sections' lengths and the obstacles stay as the track loaded. A
    // copy starts without them.
    FcPOD32Array<qcTrackSegment*> obstacles_ahead;
    float obstacles_ahead_reach = -1.0f;
};

// The segment that holds p, searched round the ring from start: the first
// segment that holds it when that is start or a neighbour of it, otherwise of
// all segments that hold it the one whose first AI section's middle is
// nearest; otherwise the nearest by bounding box (which may move a p that is
// not finite to the origin).
qcTrackSegment* FindTrackSegment(FcVector& p, qcTrackSegment* start);
