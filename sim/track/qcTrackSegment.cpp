/*
 * Finds which stretch of the track a point lies in, and describes, copies and saves those
 * stretches. FindTrackSegment walks the ring through p_next with SphereContains and PlanesContain,
 * settles overlaps by the AI sections' middles, and falls back to FindNearestSegment. The walks
 * end on coming back to start, so start must not be null and the ring must be closed. A save runs
 * between BeforeSave and AfterSave, which take the exit plane's shift out and put it back.
 */
#include "sim/track/qcTrackSegment.h"

#include "core/archive/FiArchive.h"
#include "sim/ai/qcAISegment.h"

#include <cmath>

namespace {

// The file's "collision_packet": a word that no longer means anything. Read
// and dropped; written as 0.
class FtDiscardedNat32 : public FcFieldDescriptor {
public:
    using FcFieldDescriptor::FcFieldDescriptor;

    void ParseText(void* object, FcTextSource& source) const override {}
    void Read(void* object, FiInputArchive& archive) const override
    {
        archive.FieldName(GetName());
        u32 scratch = 0;
        archive.Nat32(&scratch);
    }
    void PrintText(const void* object, FcTextSink& sink) const override {}
    void Write(const void* object, FiOutputArchive& archive) const override { archive.Nat32(0); }
    const char* TypeName() const override { return "FtNat32"; }
};

constexpr float kLargestFloat = 3.40282347e38f;

}  // namespace

FC_DEFINE_CLASS(qcTrackSegment, FiObject, GetGameModule)
{
    FC_FIELD(index);
    FC_FIELD(p_next);
    FC_FIELD(p_prev);
    FC_FIELD(collision_tris);
    fields->AddField(new (std::nothrow) FtDiscardedNat32("collision_packet", 0, sizeof(u32)));
    FC_FIELD(exit_plane);
    FC_FIELD(bounding_box);
    FC_FIELD(bounding_sphere);
    FC_FIELD(ai_segments);
    FC_FIELD(box);
    FC_FIELD(obstacles);
}

qcTrackSegment::qcTrackSegment()
{
    exit_plane.n = {0.0f, 0.0f, 1.0f};
}

void qcTrackSegment::ShiftExitPlane(float shift)
{
    // n·p + d <= 0 holds inside, so a positive shift pulls the boundary back: with n = (0, 0, 1)
    // and d = -100, a shift of 2 gives -98 and moves the plane from z = 100 to z = 98. A second
    // call would record the shifted distance as the one read.
    exit_distance_read = exit_plane.d;
    boundary_shift = shift;
    exit_plane.d = exit_distance_read + shift;
}

void qcTrackSegment::BeforeSave()
{
    // Without a shift exit_distance_read is still 0 and must not replace the plane's distance.
    if (boundary_shift != 0.0f) {
        exit_plane.d = exit_distance_read;
    }
}

void qcTrackSegment::AfterSave()
{
    if (boundary_shift != 0.0f) {
        // The same sum as in ShiftExitPlane, so the distance comes back exactly as it was before
        // the save.
        exit_plane.d = exit_distance_read + boundary_shift;
    }
}

qcTrackSegment::qcTrackSegment(const qcTrackSegment& other)
    : FiObject(other),
      index(other.index),
      p_next(other.p_next),
      p_prev(other.p_prev),
      collision_tris(other.collision_tris),
      exit_plane(other.exit_plane),
      bounding_sphere(other.bounding_sphere),
      box(other.box),
      obstacles(other.obstacles),
      boundary_shift(other.boundary_shift),
      exit_distance_read(other.exit_distance_read)
{
    bounding_box = other.bounding_box;  // corners only when valid

    const u32 n = other.ai_segments.count;
    if (n == 0 || !ai_segments.SetCapacity(n)) {
        return;
    }
    for (u32 i = 0; i < n; ++i) {
        const qcAISegment* source = other.ai_segments[i];
        qcAISegment* copy = source != nullptr ? CastObject<qcAISegment>(source->Clone()) : nullptr;
        if (source != nullptr && copy == nullptr) {
            // Out of memory: the copy keeps no AI sections rather than some.
            for (qcAISegment* made : ai_segments) {
                if (made != nullptr) {
                    made->Destroy();
                }
            }
            // The destructor walks this list too, so the destroyed copies must leave it.
            ai_segments.count = 0;
            return;
        }
        // A null entry is added as null, so that copy i keeps the index of original i, which the
        // remapping relies on.
        ai_segments.Add(copy);
    }
    // Links between the copied sections lead to the copies; links out of the
    // list still lead to the neighbours' sections.
    auto remap = [&](qcAISegment*& link) {
        // With A and B copied to A' and B', a link from A' to B is led to B'; a link to a section
        // of the next segment matches nothing and stays.
        for (u32 j = 0; j < n; ++j) {
            if (link == other.ai_segments[j]) {
                link = ai_segments[j];
                return;
            }
        }
    };
    for (qcAISegment* copy : ai_segments) {
        if (copy != nullptr) {
            remap(copy->p_next);
            remap(copy->p_prev);
        }
    }
}

qcTrackSegment::~qcTrackSegment()
{
    for (qcAISegment* section : ai_segments) {
        if (section != nullptr) {
            section->Destroy();
        }
    }
}

bool qcTrackSegment::SphereContains(const FcVector& p) const
{
    const FcVector& c = bounding_sphere.position;
    const float r = bounding_sphere.radius;
    // The comparisons are negated so that a NaN coordinate fails them. This is a first sieve: with
    // r = 10, an offset of (8, 0, 8) passes it, but 128 > 100 then puts the point outside.
    if (!(std::fabs(c.z - p.z) <= r) || !(std::fabs(c.x - p.x) <= r) || !(std::fabs(c.y - p.y) <= r)) {
        return false;
    }
    const float dx = c.x - p.x;
    const float dy = c.y - p.y;
    const float dz = c.z - p.z;
    return dx * dx + dy * dy + dz * dz <= r * r;
}

bool qcTrackSegment::PlanesContain(const FcVector& p) const
{
    // A point on a shared plane falls to one side alone: with exit planes at z = 100 and z = 200,
    // z = 100 belongs to the previous segment and z = 200 to this one.
    return exit_plane.Distance(p) <= 0.0f && p_prev->exit_plane.Distance(p) > 0.0f;
}

qcTrackSegment* qcTrackSegment::FindNearestSegment(qcTrackSegment* start, FcVector& p)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        qcTrackSegment* nearest = nullptr;
        float best = kLargestFloat;
        qcTrackSegment* s = start;
        do {
            const FcBoundingBox& b = s->bounding_box;
            const FcVector centre{b.xmin + (b.xmax - b.xmin) * 0.5f, b.ymin + (b.ymax - b.ymin) * 0.5f,
                                  b.zmin + (b.zmax - b.zmin) * 0.5f};
            const float distance = (centre - p).LengthSquared();
            // An infinite or NaN distance is not less than best and so leaves nearest null; on a
            // tie the segment met first stays.
            if (distance < best) {
                best = distance;
                nearest = s;
            }
            s = s->p_next;
        } while (s != start);
        if (nearest != nullptr) {
            return nearest;
        }
        // Every distance was infinite or NaN: p is not finite.
        const bool farFromOrigin = !(std::fabs(p.x) < 0.000001f) || !(std::fabs(p.y) < 0.000001f) ||
                                   !(std::fabs(p.z) < 0.000001f);
        p = {0.0f, 0.0f, 0.0f};
        // With p already at the origin, a second pass would give the same result.
        if (!farFromOrigin) {
            return nullptr;
        }
    }
    return nullptr;
}

qcTrackSegment* FindTrackSegment(FcVector& p, qcTrackSegment* start)
{
    qcTrackSegment* candidate = nullptr;
    qcTrackSegment* s = start;
    do {
        if (s->SphereContains(p) && s->PlanesContain(p)) {
            candidate = s;
            break;
        }
        s = s->p_next;
    } while (s != start);
    // start->p_prev comes last in the walk, so it is accepted here when no segment before it
    // claims p.
    if (candidate != nullptr && (candidate == start || candidate == start->p_next || candidate == start->p_prev)) {
        return candidate;
    }

    // A point that several segments claim (where the track passes over or
    // near itself): the one whose AI middle is nearest.
    qcTrackSegment* kept = candidate;
    float best = kLargestFloat;
    s = start;
    do {
        const qcAISegment* section = s->GetFirstAISegment();
        // A claimant without AI sections cannot be measured; if none can, kept stays the first
        // candidate.
        if (section != nullptr && s->PlanesContain(p) && s->SphereContains(p)) {
            FcVector middle;
            section->EvaluatePoint(0.5f, 1.0f, 0.5f, middle);
            const float distance = (middle - p).ApproxLength();
            if (distance < best) {
                best = distance;
                kept = s;
            }
        }
        s = s->p_next;
    } while (s != start);
    if (kept != nullptr) {
        return kept;
    }
    return qcTrackSegment::FindNearestSegment(start, p);
}
