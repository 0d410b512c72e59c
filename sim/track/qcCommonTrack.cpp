/*
 * Copies, adjusts, checks and indexes a track's shared geometry, and answers contact, colour and
 * edge queries on it. PostLoad shifts the planes and Validate then judges the result.
 * BuildCollisionGrids and BuildSectionIndex derive lookup data from the triangles and from the
 * ring of AI sections, and have to run again when those change. QueryContact uses a segment's grid
 * or, without one, expands its packed triangles one by one. The edge curves are separate:
 * BuildTrackEdgeCurves fills them and EvaluateTrackEdges reads them.
 */
#include "sim/track/qcCommonTrack.h"

#include "sim/ai/qcAISegment.h"
#include "sim/geometry/GeometryTests.h"
#include "sim/track/qcTrackSegment.h"
#include "sim/track/TrackObjectSet.h"

#include <cmath>
#include <cstdio>

FC_DEFINE_CLASS(qcCommonTrack, FiObject, GetGameModule)
{
    FC_FIELD(collision_vertices);
    FC_FIELD(segments);
    FC_FIELD(ai_track_length);
    FC_FIELD(ai_start_finish_z);
}

void qcCommonTrack::SetCurrent(qcCommonTrack* track)
{
    s_current = track;
}

bool IsStripTrackName(const FcString& name)
{
    // A match at position 0 counts, hence >= 0: "strip1" and "airstrip" both qualify.
    return name.Find("strip") >= 0;
}

qcCommonTrack::qcCommonTrack(const qcCommonTrack& other)
    : FiObject(other),
      collision_vertices(other.collision_vertices),
      ai_track_length(other.ai_track_length),
      ai_start_finish_z(other.ai_start_finish_z),
      reference_count(other.reference_count),
      half_track_length(other.half_track_length),
      strip_track(other.strip_track)
{
    for (int k = 0; k < 4; ++k) {
        edge_curves[k] = other.edge_curves[k];
    }
    // Copy every segment (each copies its AI sections), then lead every link
    // between copied objects to the copies.
    TrackObjectSet copies;
    // complete turns false at the first failure, which ends both loops and leads to the clean-up
    // below.
    bool complete = segments.SetCapacity(other.segments.count);
    for (u32 i = 0; complete && i < other.segments.count; ++i) {
        const qcTrackSegment* source = other.segments[i];
        qcTrackSegment* copy = source != nullptr ? CastObject<qcTrackSegment>(source->Clone()) : nullptr;
        // A null entry is copied as null, so a segment keeps its index in the copy.
        complete = (source == nullptr || copy != nullptr) && segments.Add(copy) != nullptr;
        if (complete && copy != nullptr) {
            // Sections are paired with their copies by index, so a source list that is not empty
            // needs a copied list of the same length.
            complete = copies.Add(source, copy) &&
                       (source->ai_segments.count == copy->ai_segments.count || source->ai_segments.count == 0);
            for (u32 j = 0; complete && j < copy->ai_segments.count; ++j) {
                complete = copies.Add(source->ai_segments[j], copy->ai_segments[j]);
            }
        } else if (copy != nullptr) {
            // This copy was made but could not be added to segments, so the clean-up loop below
            // would miss it.
            copy->Destroy();
        }
    }
    if (!complete) {
        // Out of memory: the copy holds no segments rather than a broken ring.
        for (qcTrackSegment* made : segments) {
            if (made != nullptr) {
                made->Destroy();
            }
        }
        // The entries now point at destroyed segments; emptying the list keeps the destructor from
        // destroying them again.
        segments.count = 0;
        return;
    }
    // Remap finds its entry by binary search, so the pairs must be sorted before the first link is
    // led over.
    copies.Sort();
    for (qcTrackSegment* segment : segments) {
        if (segment == nullptr) {
            continue;
        }
        // If A is followed by B, the copy of A is led from B to the copy of B. A link to an object
        // that is not in the set stays as it is.
        copies.Remap(segment->p_next);
        copies.Remap(segment->p_prev);
        for (qcAISegment* section : segment->ai_segments) {
            if (section != nullptr) {
                copies.Remap(section->p_next);
                copies.Remap(section->p_prev);
            }
        }
    }
    // The grids are not copied (they would be the same): built again when
    // the source had them.
    bool grids = false;
    // One segment with a grid is enough to have grids built for the whole copy.
    for (const qcTrackSegment* segment : other.segments) {
        grids = grids || (segment != nullptr && segment->GetCollisionGrid() != nullptr);
    }
    if (grids) {
        BuildCollisionGrids();
    }
    if (other.section_ring.count != 0) {
        BuildSectionIndex();
    }
}

qcCommonTrack::~qcCommonTrack()
{
    for (qcTrackSegment* segment : segments) {
        if (segment != nullptr) {
            segment->Destroy();
        }
    }
    // Covers a track that is destroyed while still current, so that GetCurrent does not return a
    // dangling pointer.
    if (s_current == this) {
        s_current = nullptr;
    }
}

void qcCommonTrack::PostLoad()
{
    // Derived from the lap length at this point only, so code that changes ai_track_length later
    // has to bring it up to date.
    half_track_length = ai_track_length * 0.5f;
    for (qcTrackSegment* segment : segments) {
        if (segment == nullptr) {
            continue;
        }
        // Once only: an object that a text file includes gets PostLoad from
        // two readers. The shift is kept, so that a save writes the planes
        // as they were read.
        if (segment->boundary_shift == 0.0f) {
            segment->ShiftExitPlane(kBoundaryShift);
        }
        qcAISegment* first = segment->GetFirstAISegment();
        // The planes are counted because PostLoad runs before Validate, when a section from the
        // file may still hold fewer than six.
        if (first != nullptr && first->planes.count >= qcAISegment::kPlaneCount && first->boundary_shift == 0.0f) {
            first->ShiftBoundaries(kBoundaryShift);
        }
    }
    // The AI sections measured themselves on the planes as the file holds
    // them; measure again on the planes as the race uses them, so that the
    // lengths (the edge curves' key distances) agree with the sections'
    // start_z, which describe the geometry after this step.
    for (const qcTrackSegment* segment : segments) {
        if (segment != nullptr) {
            for (qcAISegment* section : segment->ai_segments) {
                if (section != nullptr) {
                    section->PostLoad();
                }
            }
        }
    }
}

namespace {

// The format may use fewer than three numbers, since snprintf ignores surplus arguments. A text of
// more than 199 characters is cut short but still terminated.
bool Refuse(FcString& reason, const char* format, u32 a = 0, u32 b = 0, u32 c = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    reason = text;
    return false;
}

// A plane the track's tests can use: a unit normal (to within a hundredth)
// and a distance within the track's reach. What is wrong with it, naming
// the part; null when nothing is.
const char* PlaneProblem(const FcPlane& plane)
{
    const FcVector& n = plane.n;
    // Finiteness is tested separately because a NaN length would slip through the comparison
    // below: NaN > 0.01 is false.
    const bool finite = std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
    if (!finite || std::fabs(n.Length() - 1.0f) > 0.01f) {
        return "n is not a unit vector";
    }
    if (!std::isfinite(plane.d) || std::fabs(plane.d) > qcCommonTrack::kMaxPlaneDistance) {
        return "d is not a number within 1000000 of 0";
    }
    return nullptr;
}

// Joins the place and the problem with a dot: segment 3 with a bad normal gives "segment 3:
// exit_plane.n is not a unit vector".
bool RefusePlane(FcString& reason, const char* problem, const char* format, u32 a, u32 b = 0, u32 c = 0)
{
    char where[120];
    std::snprintf(where, sizeof where, format, a, b, c);
    reason = FcString(where) + "." + problem;
    return false;
}

}  // namespace

bool qcCommonTrack::Validate(FcString& reason) const
{
    // Refused first, because the ring checks at the end start from segments[0].
    if (segments.count == 0) {
        return Refuse(reason, "the track has no segments");
    }
    if (!std::isfinite(ai_track_length) || !(ai_track_length > 0.0f)) {
        return Refuse(reason, "the lap length is not a positive number");
    }
    if (!std::isfinite(ai_start_finish_z)) {
        return Refuse(reason, "the start/finish distance is not a number");
    }

    TrackObjectSet listedSegments;
    TrackObjectSet listedSections;
    for (u32 i = 0; i < segments.count; ++i) {
        const qcTrackSegment* segment = segments[i];
        if (segment == nullptr) {
            return Refuse(reason, "segment %u is missing", i);
        }
        if (!listedSegments.Add(segment)) {
            return Refuse(reason, "out of memory while checking the track");
        }
        // The walk round the AI sections starts from the first segment's first section, so an
        // empty list must be refused before it.
        if (segment->ai_segments.count == 0) {
            return Refuse(reason, "segment %u has no AI sections", i);
        }
        if (const char* problem = PlaneProblem(segment->exit_plane)) {
            return RefusePlane(reason, problem, "segment %u: exit_plane", i);
        }
        for (u32 j = 0; j < segment->ai_segments.count; ++j) {
            const qcAISegment* section = segment->ai_segments[j];
            if (section == nullptr) {
                return Refuse(reason, "AI section %u of segment %u is missing", j, i);
            }
            if (section->planes.count != qcAISegment::kPlaneCount) {
                return Refuse(reason, "AI section %u of segment %u has %u planes, not 6", j, i, section->planes.count);
            }
            for (u32 k = 0; k < section->planes.count; ++k) {
                if (const char* problem = PlaneProblem(section->planes[k])) {
                    return RefusePlane(reason, problem, "AI section %u of segment %u: planes[%u]", j, i, k);
                }
            }
            if (!listedSections.Add(section)) {
                return Refuse(reason, "out of memory while checking the track");
            }
        }
        for (u32 j = 0; j < segment->collision_tris.count; ++j) {
            const qsCollisionTriangle& triangle = segment->collision_tris[j];
            if (const char* problem = PlaneProblem(triangle.plane)) {
                return RefusePlane(reason, problem, "triangle %u of segment %u: plane", j, i);
            }
            for (u16 vertex : triangle.indices) {
                // ExpandTriangle indexes the vertex array without a test of its own, so a scan of
                // the triangles depends on this check.
                if (vertex >= collision_vertices.count) {
                    return Refuse(reason, "triangle %u of segment %u uses vertex %u, beyond the vertex array", j, i,
                                  vertex);
                }
            }
        }
    }
    // Sorting waits until everything has been added; the duplicate tests and the ring walks below
    // both search the sorted sets.
    listedSegments.Sort();
    listedSections.Sort();
    // Duplicates are ruled out before the walks, so that the count passed to ringCloses equals the
    // number of different objects.
    if (listedSegments.HasDuplicates()) {
        return Refuse(reason, "a segment is listed twice");
    }
    if (listedSections.HasDuplicates()) {
        return Refuse(reason, "an AI section is listed twice");
    }

    // Each ring: every link present and mirrored, and the walk from the first
    // element comes back to it after visiting exactly the listed objects.
    const auto ringCloses = [](auto* first, u32 count, const TrackObjectSet& listed) {
        auto* s = first;
        for (u32 step = 0; step < count; ++step) {
            if (s->p_next == nullptr || s->p_prev == nullptr || s->p_next->p_prev != s || s->p_prev->p_next != s ||
                !listed.Contains(s->p_next)) {
                return false;
            }
            s = s->p_next;
            if (s == first) {
                return step + 1 == count;
            }
        }
        return false;
    };
    if (!ringCloses(segments[0], segments.count, listedSegments)) {
        return Refuse(reason, "the segments do not form one closed ring of the %u listed", segments.count);
    }
    // The sections of all segments form a single ring, so the count is the total over the track
    // and not that of the first segment.
    if (!ringCloses(segments[0]->ai_segments[0], listedSections.Count(), listedSections)) {
        return Refuse(reason, "the AI sections do not form one closed ring of the %u listed", listedSections.Count());
    }
    return true;
}

// Neither the triangle index nor its vertex indices are tested here; the caller must know that
// they are in range. The plane is the stored one, not one computed from the corners.
void qcCommonTrack::ExpandTriangle(const qcTrackSegment& segment, u32 index, FsTriangle& out) const
{
    const qsCollisionTriangle& triangle = segment.collision_tris[index];
    out.a = collision_vertices[triangle.indices[0]].GetWorldPosition();
    out.b = collision_vertices[triangle.indices[1]].GetWorldPosition();
    out.c = collision_vertices[triangle.indices[2]].GetWorldPosition();
    out.plane = triangle.plane;
}

void qcCommonTrack::BuildSectionIndex()
{
    // Emptied before anything else, so that an early return leaves no lists from an earlier build.
    section_ring.count = 0;
    section_starts.count = 0;
    u32 total = 0;
    for (const qcTrackSegment* segment : segments) {
        total += segment != nullptr ? segment->ai_segments.count : 0;
    }
    const qcTrackSegment* firstSegment = GetFirstSegment();
    qcAISegment* const first = firstSegment != nullptr ? firstSegment->GetFirstAISegment() : nullptr;
    // A single section cannot be indexed, as its last start would not lie past its first.
    // Reserving the full room here lets the Adds below go without a check.
    if (first == nullptr || total < 2 || !section_ring.SetCapacity(total) || !section_starts.SetCapacity(total)) {
        return;
    }
    // Round the ring once, linked both ways, each start at or past the one
    // before and the last past the first (the one that ends at the lap).
    bool ordered = true;
    qcAISegment* section = first;
    for (u32 i = 0; ordered && i < total; ++i) {
        // A null p_next makes ordered false, so the loop ends before the null section is followed.
        ordered = std::isfinite(section->start_z) && section->p_next != nullptr && section->p_next->p_prev == section &&
                  (i == 0 || section->start_z >= section_starts[i - 1]);
        // Written even when the walk is rejected further down, so ring_index has a meaning only
        // while section_ring is filled.
        section->ring_index = i;
        section_ring.Add(section);
        section_starts.Add(section->start_z);
        section = section->p_next;
    }
    // Starts of 0, 40 and 90 are kept if the third section leads back to the first. Starts of 0,
    // 50 and 20 fail in the loop, and 0, 0 and 0 fail here because the last is not past the first.
    // Both lists are emptied together, so they have the same length.
    if (!ordered || section != first || !(section_starts[total - 1] > section_starts[0])) {
        section_ring.count = 0;
        section_starts.count = 0;
    }
}

bool qcCommonTrack::BuildCollisionGrids()
{
    bool built = true;
    for (qcTrackSegment* segment : segments) {
        if (segment == nullptr) {
            continue;
        }
        const u32 count = segment->collision_tris.count;
        bool inside = true;
        for (const qsCollisionTriangle& triangle : segment->collision_tris) {
            for (u16 vertex : triangle.indices) {
                inside = inside && vertex < collision_vertices.count;
            }
        }
        // Prepare gives room for count world-space triangles, which are filled in below before
        // BuildIndex works on them.
        FsTriangle* room = inside ? segment->collision_grid.Prepare(count) : nullptr;
        // A vertex index out of range does not make the result false, which is kept for running
        // out of memory.
        if (!inside) {
            segment->collision_grid.Clear();  // a track that does not hold together is scanned
            continue;
        }
        // A null pointer counts as a failure only when there are triangles to store; an empty
        // segment goes on to BuildIndex.
        if (room == nullptr && count != 0) {
            built = false;
            continue;
        }
        for (u32 i = 0; i < count; ++i) {
            ExpandTriangle(*segment, i, room[i]);
        }
        // BuildIndex stands to the left of && so that it still runs for this segment after an
        // earlier one has failed.
        built = segment->collision_grid.BuildIndex() && built;
    }
    return built;
}

// contact is not reset here. A hit it already holds from another segment competes through
// contact.t and also makes the result true, so calls that share a contact must use the same ray:
// the point is worked out again from the ray of the latest call.
bool qcCommonTrack::QueryContact(qsTrackContact& contact, const FsRay& ray, qcTrackSegment* segment, bool skip) const
{
    const u32 first = skip ? qcTrackSegment::kRespawnSkippedTriangles : 0;
    const auto take = [&](const FcVector& normal, u32 index) {
        contact.normal = normal;
        contact.segment = segment;
        contact.surface_type = segment->collision_tris[index].surface_type;
    };
    if (const qcTriangleGrid* grid = segment->GetCollisionGrid()) {
        // The grid's index counts from the segment's first triangle even when some are skipped, so
        // it also fits collision_tris in take.
        u32 index = 0;
        if (grid->RayCast(ray, contact.t, index, first)) {
            take(grid->GetTriangles()[index].plane.n, index);
        }
    } else {
        for (u32 i = first; i < segment->collision_tris.count; ++i) {
            FsTriangle triangle;
            ExpandTriangle(*segment, i, triangle);
            u32 unused;
            // The range holds just this one triangle, so i names the hit and the index from the
            // cast is not needed.
            if (RayCastTriangles(&triangle, &triangle + 1, ray, contact.t, unused)) {
                take(triangle.plane.n, i);
            }
        }
    }
    if (!contact.HasContact()) {
        return false;
    }
    // t is a fraction of the ray's length: with a length of 20 and t = 0.25, the point lies 5
    // times the direction from the origin.
    contact.point = ray.origin + ray.direction * (ray.length * contact.t);
    return true;
}

FcColour& qcCommonTrack::GetContactColour(const qsTrackContact& contact, u32 triangleIndex, FcColour& out) const
{
    const qcTrackSegment* segment = contact.segment;
    if (segment == nullptr || triangleIndex >= segment->collision_tris.count) {
        // Without a usable triangle the result is the colour of a default vertex, so out is set on
        // this path too.
        out = qsCollisionVertex{}.GetColour();
        return out;
    }
    FsTriangle t;
    ExpandTriangle(*segment, triangleIndex, t);
    const qsCollisionTriangle& packed = segment->collision_tris[triangleIndex];
    const FcColour ca = collision_vertices[packed.indices[0]].GetColour();
    const FcColour cb = collision_vertices[packed.indices[1]].GetColour();
    const FcColour cc = collision_vertices[packed.indices[2]].GetColour();
    const FcVector& p = contact.point;

    // Equal weights are the starting point, so a triangle without area skips the block below and
    // gets the mean of its corners.
    float wa = 1.0f;
    float wb = 1.0f;
    float wc = 1.0f;
    const FcVector e0 = t.b - t.a;
    const FcVector e1 = t.c - t.a;
    const float d00 = e0.Dot(e0);
    const float d01 = e0.Dot(e1);
    const float d11 = e1.Dot(e1);
    // Zero when the corners lie on one line. For edges (2, 0, 0) and (0, 3, 0) it is 4 * 9 - 0 =
    // 36, the square of the cross product's length 6.
    const float area = d00 * d11 - d01 * d01;  // |e0 x e1| squared
    if (std::isfinite(area) && area > 0.0f) {
        wa = LineCrossingFactor(t.a, p, t.b, t.c);
        wb = LineCrossingFactor(t.b, p, t.a, t.c);
        wc = LineCrossingFactor(t.c, p, t.a, t.b);
        // One weight that is infinite or NaN spoils the sum, so testing the sum covers all three.
        if (!std::isfinite(wa + wb + wc) || wa + wb + wc == 0.0f) {
            // On a vertex the crossing has no direction to follow: take the
            // barycentric weights, which the crossing weights equal inside.
            const FcVector e2 = p - t.a;
            const float d20 = e2.Dot(e0);
            const float d21 = e2.Dot(e1);
            // With those edges and p on corner b, d20 is 4 and d21 is 0, so wb = 9 * 4 / 36 = 1
            // and wc = 0, which leaves wa = 0: the colour of b alone.
            wb = (d11 * d20 - d01 * d21) / area;
            wc = (d00 * d21 - d01 * d20) / area;
            wa = 1.0f - wb - wc;
        }
    }
    // A triangle without area (or a point that is not finite) has no
    // weights; it gets the plain mean of its corners.
    float sum = wa + wb + wc;
    if (!std::isfinite(sum) || sum == 0.0f) {
        wa = wb = wc = 1.0f;
        sum = 3.0f;
    }
    // The weights need not add up to one: 1, 1 and 2 become 0.25, 0.25 and 0.5.
    const float scale = 1.0f / sum;
    out = {(wa * ca.r + wb * cb.r + wc * cc.r) * scale, (wa * ca.g + wb * cb.g + wc * cc.g) * scale,
           (wa * ca.b + wb * cb.b + wc * cc.b) * scale};
    return out;
}

// Both rings are linked in one pass, as each segment needs only its successor. The entries must
// not be null, and with no segments nothing is done.
void LinkTrackRings(qcCommonTrack& track)
{
    const u32 count = track.segments.count;
    for (u32 j = 0; j < count; ++j) {
        qcTrackSegment* segment = track.segments[j];
        // The remainder closes the ring: of three segments, the one at index 2 is followed by 0. A
        // single segment is linked to itself.
        qcTrackSegment* next = track.segments[(j + 1) % count];
        segment->p_next = next;
        next->p_prev = segment;
        const u32 sections = segment->ai_segments.count;
        for (u32 i = 0; i < sections; ++i) {
            qcAISegment* section = segment->ai_segments[i];
            // A segment's last section leads to the next segment's first one, which is why no
            // segment may be without sections.
            qcAISegment* following = i + 1 < sections ? segment->ai_segments[i + 1] : next->ai_segments[0];
            section->p_next = following;
            following->p_prev = section;
        }
    }
}

void BuildTrackEdgeCurves(qcCommonTrack& track)
{
    u32 sections = 0;
    for (const qcTrackSegment* segment : track.segments) {
        sections += segment != nullptr ? segment->ai_segments.count : 0;
    }
    for (FcVectorEnvelope& curve : track.edge_curves) {
        // Old keys are removed first, so building the curves again does not mix two sets.
        curve.Clear(false);
        for (u32 axis = 0; axis < 3; ++axis) {
            curve.Axis(axis).wrap_mode = FcEnvelope::kRepeat;
        }
    }
    const qcTrackSegment* firstSegment = track.GetFirstSegment();
    const qcAISegment* first = firstSegment != nullptr ? firstSegment->GetFirstAISegment() : nullptr;
    float distance = 0.0f;
    const qcAISegment* section = first;
    // Once round the ring and onto the first section again; the count bounds
    // the walk should the ring not close.
    for (u32 visit = 0; section != nullptr && visit <= sections; ++visit) {
        for (u32 k = 0; k < 4; ++k) {
            FcVector corner;
            // k = 0, 1, 2, 3 gives the corners (0, 0), (1, 0), (0, 1) and (1, 1), the order in
            // which EvaluateTrackEdges blends them.
            section->EvaluatePoint(static_cast<float>(k % 2), static_cast<float>(k / 2), 0.0f, corner);
            track.edge_curves[k].AddKeyframe(distance, corner, true);
        }
        // Added after the keys are set, so a section's key lies at its start, the sum of the
        // lengths before it.
        distance += section->length;
        if (section == first && visit != 0) {
            break;
        }
        section = section->p_next;
    }
    for (FcVectorEnvelope& curve : track.edge_curves) {
        for (u32 axis = 0; axis < 3; ++axis) {
            curve.Axis(axis).changed = false;
        }
    }
}

// The curves have to be built first. They repeat, so a distance beyond the lap length wraps round.
void EvaluateTrackEdges(const qcCommonTrack& track, float distance, const float uv[2], FcVector& out)
{
    const FcVector c0 = track.edge_curves[0].Evaluate(distance);
    const FcVector c1 = track.edge_curves[1].Evaluate(distance);
    const FcVector c2 = track.edge_curves[2].Evaluate(distance);
    const FcVector c3 = track.edge_curves[3].Evaluate(distance);
    const float u = uv[0];
    const float v = uv[1];
    // Blends along u at both values of v, then between the two: u = 0.25 and v = 0.5 weigh c0 to
    // c3 by 0.375, 0.125, 0.375 and 0.125.
    out = (c0 * (1.0f - u) + c1 * u) * (1.0f - v) + (c2 * (1.0f - u) + c3 * u) * v;
}
