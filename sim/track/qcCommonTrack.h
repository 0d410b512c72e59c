#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/envelopes/FcVectorEnvelope.h"
#include "core/maths/FcColour.h"
#include "core/maths/FsRay.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "sim/geometry/FsTriangle.h"
#include "sim/track/qsCollisionVertex.h"
#include "sim/track/qsTrackContact.h"

class qcAISegment;

class qcTrackSegment;

// The geometry that the race server and the client share: the packed
// collision vertices, the ring of segments (owned) with their triangles and
// AI sections, the lap length and where the start/finish line lies. One
// common track is current at a time; the track loaders share it through a
// reference count.
class qcCommonTrack : public FiObject {
    FC_DECLARE_CLASS(qcCommonTrack);

public:
    qcCommonTrack() = default;
    // A copy owns copies of the segments and their AI sections, linked into
    // rings of their own, so that the copy and this can both be destroyed.
    qcCommonTrack(const qcCommonTrack& other);
    qcCommonTrack& operator=(const qcCommonTrack&) = delete;
    // Destroys the segments in list order.
    ~qcCommonTrack() override;

    // Half the lap length; shifts every exit plane and the start and end
    // planes of every segment's first AI section back by 8 world units, then
    // gives the AI sections their lengths on the shifted planes.
    void PostLoad() override;

    // Whether the loaded data can be walked safely: segments listed once, in
    // one closed ring; every segment with AI sections, all in one closed
    // ring, each listed once and holding six planes; every triangle's
    // vertices within the vertex array; a finite, positive lap length; every
    // plane (exit planes, AI sections' planes, triangles' planes) with a unit
    // normal and a distance within kMaxPlaneDistance, whatever the notation
    // its numbers had in the file. On failure reason says what is wrong,
    // naming the part and field.
    static constexpr float kMaxPlaneDistance = 1000000.0f;
    bool Validate(FcString& reason) const;

    qcTrackSegment* GetFirstSegment() const { return segments.count != 0 ? segments[0] : nullptr; }

    // Triangle index of segment in world space.
    void ExpandTriangle(const qcTrackSegment& segment, u32 index, FsTriangle& out) const;

    // Expands every segment's triangles into world space once and builds the
    // grid over them that the contact queries and the collision passes use.
    // The track loader calls it; whatever changes a track's triangles or
    // vertices afterwards calls it again. False when memory ran out (the
    // segments without a grid are then scanned).
    bool BuildCollisionGrids();

    // Lists the AI sections in ring order from the first segment's first,
    // with their start_z, when the ring closes and start_z ascends round it
    // (else the lists stay empty): what finds the section holding a lap
    // distance by binary search instead of a walk. The track loader calls
    // it; whatever changes the sections' links or start_z afterwards calls
    // it again.
    void BuildSectionIndex();

    // Casts the ray at the segment's triangles (from the 25th when skip is
    // set) and keeps the nearest hit in contact; true when contact holds one.
    // Through the segment's grid when it has one, with the scan's answer.
    bool QueryContact(qsTrackContact& contact, const FsRay& ray, qcTrackSegment* segment, bool skip) const;

    // The colour at the contact point on a triangle of the contact's segment,
    // blended from its vertices' colours.
    FcColour& GetContactColour(const qsTrackContact& contact, u32 triangleIndex, FcColour& out) const;

    // The current common track (null when none is loaded). In the header:
    // every lap-distance query asks for it.
    static qcCommonTrack* GetCurrent() { return s_current; }
    static void SetCurrent(qcCommonTrack* track);

    FcArray<qsCollisionVertex> collision_vertices;
    FcPOD32Array<qcTrackSegment*> segments;
    float ai_track_length = 0.0f;
    float ai_start_finish_z = 0.0f;

    // Not reflected.
    u32 reference_count = 0;
    float half_track_length = 0.0f;
    bool strip_track = false;
    // The corners (u, v) = (k mod 2, k div 2) of the track's cross-section as
    // functions of the lap distance; empty until the client builds them.
    FcVectorEnvelope edge_curves[4];
    // BuildSectionIndex's lists (each section's place is its ring_index).
    FcPOD32Array<qcAISegment*> section_ring;
    FcArray<float> section_starts;

    // How far the post-load step moves the segment boundaries back.
    static constexpr float kBoundaryShift = 8.0f;

private:
    static inline qcCommonTrack* s_current = nullptr;
};

// Links the segments, in list order, into one closed ring, and their AI
// sections (each segment's in list order, then the next segment's) into
// another, as track builders lay them out. Every segment holds at least one
// AI section.
void LinkTrackRings(qcCommonTrack& track);

// Keys the four edge curves at the start of every AI section round the ring
// (the first section twice: at 0 and at the full length), repeating.
void BuildTrackEdgeCurves(qcCommonTrack& track);

// The bilinear blend of the four corners at a lap distance, with u = uv[0]
// and v = uv[1].
void EvaluateTrackEdges(const qcCommonTrack& track, float distance, const float uv[2], FcVector& out);

// Whether a track of this name is a strip (a track that is not a closed lap):
// the name contains "strip" anywhere.
bool IsStripTrackName(const FcString& name);
