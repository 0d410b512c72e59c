// The server track's two collision passes, run after every sim has been
// stepped: bodies against each other (pairs that overlap and close on each
// other), and each body's sweep of the step against the triangles of its
// track segment.
#include "sim/server/qcServerTrack.h"

#include "core/maths/FcBox.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/switches/FcSwitchSet.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/qiRigidBodySim.h"
#include "sim/collision/qsSweepHit.h"
#include "sim/geometry/GeometryTests.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTiny = 0.000001f;
// Restitution of a blade against another kind of body.
constexpr float kRestitution = 0.1f;
// How far overlapping bodies are pushed apart: of the sum of their radii,
// less their distance, at least kLeastPush.
constexpr float kPushShare = 0.70710677f;
constexpr float kLeastPush = 0.1f;

// The body's bounds in world space: centred on the bounds' centre, turned
// by the orientation; the radius is half the bounds' diagonal. The box's
// centre is left relative to the body's position. The axes are
// left to TurnAxes: most pairs are told apart by the spheres alone.
qsSimWorldBox TurnedCentre(const qiSim& sim)
{
    const FcBoundingBox& b = sim.bounds;
    const FcVector lo{b.xmin, b.ymin, b.zmin};
    const FcVector hi{b.xmax, b.ymax, b.zmax};
    qsSimWorldBox out;
    out.box.extents = (hi - lo) * 0.5f;
    FcQuaternion::RotateVector(out.box.centre, (lo + hi) * 0.5f, sim.orientation);
    out.radius = out.box.extents.Length();
    return out;
}

void TurnAxes(const qiSim& sim, FcBox& box)
{
    FcMatrix3x3 m;
    sim.orientation.ToMatrix(m);
    box.x_axis = {m.m00, m.m01, m.m02};
    box.y_axis = {m.m10, m.m11, m.m12};
    box.z_axis = {m.m20, m.m21, m.m22};
}

bool AnyComponentAtLeast(const FcVector& v, float e)
{
    return std::fabs(v.x) >= e || std::fabs(v.y) >= e || std::fabs(v.z) >= e;
}

// v without its component along n.
FcVector InPlane(const FcVector& v, const FcVector& n)
{
    return v - n * v.Dot(n);
}

// Whether the sim takes part in the sim-sim pass this frame: every body but
// a blade (the sim as a blade, else null) that is destroyed, or eliminated
// and already back on the track.
bool CollidesWithSims(const qcBladeSim* blade)
{
    if (blade == nullptr) {
        return true;
    }
    const bool destroyed = (blade->state_flags & qcBladeSim::kDestroyed) != 0;
    const bool backFromElimination = (blade->state_flags & qcBladeSim::kEliminated) != 0 && !blade->eliminated;
    return !destroyed && !backFromElimination;
}

}  // namespace

template <typename T>
bool qcServerTrack::Append(FcArray<T>& array, const T& value)
{
    if (array.Add(value) != nullptr) {
        return true;
    }
    m_counts.dropped += 1;
    return false;
}

void qcServerTrack::CollideSims()
{
    m_counts.sim_pairs = 0;
    // The pass moves bodies (the pushes below) but never turns them: each
    // body's box is turned once, and placed at the body's position whenever
    // it is needed. Without room for the boxes each is worked out afresh.
    const bool kept = m_passBodies.capacity >= sims.count || m_passBodies.SetCapacity(sims.count);
    const auto makeEntry = [this](u32 i, sPassBody& entry) {
        qiSim* sim = sims[i];
        entry.blade = CastObject<qcBladeSim>(sim);
        entry.body = entry.blade != nullptr ? entry.blade : CastObject<qiRigidBodySim>(sim);
        entry.turned = TurnedCentre(*sim);
        entry.axes = false;
    };
    if (kept) {
        m_passBodies.count = sims.count;
        for (u32 i = 0; i < sims.count; ++i) {
            makeEntry(i, m_passBodies[i]);
        }
    }
    for (u32 i = 0; i < sims.count; ++i) {
        sims[i]->collides_with_sims = CollidesWithSims(kept ? m_passBodies[i].blade : CastObject<qcBladeSim>(sims[i]));
    }
    const auto entryOf = [&](u32 i, sPassBody& scratch) -> sPassBody& {
        if (kept) {
            return m_passBodies[i];
        }
        makeEntry(i, scratch);
        return scratch;
    };
    const auto withAxes = [&](u32 i, sPassBody& entry) -> const qsSimWorldBox& {
        if (!entry.axes) {
            TurnAxes(*sims[i], entry.turned.box);
            entry.axes = true;
        }
        return entry.turned;
    };
    sPassBody scratchA;
    sPassBody scratchB;
    for (u32 i = 0; i < sims.count; ++i) {
        sPassBody& entryA = entryOf(i, scratchA);
        qcBladeSim* bladeA = entryA.blade;
        qiRigidBodySim* a = entryA.body;
        if (a == nullptr || !a->collides_with_sims) {
            continue;
        }
        // A's box is placed once: a push below does not move it for the
        // rest of its pairs.
        const FcVector centreA = sims[i]->position + entryA.turned.box.centre;
        for (u32 j = i + 1; j < sims.count; ++j) {
            sPassBody& entryB = entryOf(j, scratchB);
            const float r = entryA.turned.radius + entryB.turned.radius;
            const FcVector centreB = sims[j]->position + entryB.turned.box.centre;
            const FcVector d = centreB - centreA;
            if (std::fabs(d.z) > r || std::fabs(d.x) > r || std::fabs(d.y) > r || d.Dot(d) > r * r) {
                continue;
            }
            qsSimWorldBox boxA = withAxes(i, entryA);
            boxA.box.centre = centreA;
            qsSimWorldBox boxB = withAxes(j, entryB);
            boxB.box.centre = centreB;
            if (!OrientedBoxesOverlap(boxA.box, boxB.box)) {
                continue;
            }
            qiRigidBodySim* b = entryB.body;
            if (b == nullptr || !b->collides_with_sims) {
                continue;
            }
            const FcVector apart = boxA.box.centre - boxB.box.centre;
            FcVector n = apart;
            if (std::fabs(n.x) < kTiny && std::fabs(n.y) < kTiny && std::fabs(n.z) < kTiny) {
                n.z += 0.001f;
            }
            const FcVector normal = n * (1.0f / n.Length());
            const float closing = (a->velocity - b->velocity).Dot(normal);
            if (closing >= 0.0f) {
                continue;  // separating or at rest
            }
            m_counts.sim_pairs += 1;

            qcBladeSim* bladeB = entryB.blade;
            if (bladeA != nullptr && bladeB != nullptr) {
                qcBladeSim::CollideWithBlade(*bladeA, *bladeB);
            } else {
                const float inverseMasses = a->inverse_mass + b->inverse_mass;
                if (inverseMasses > 0.0f) {
                    const float impulse = -(1.0f + kRestitution) * closing / inverseMasses;
                    a->linear_momentum += normal * impulse;
                    b->linear_momentum -= normal * impulse;
                    a->velocity = a->linear_momentum * a->inverse_mass;
                    b->velocity = b->linear_momentum * b->inverse_mass;
                }
            }

            // Blades are pushed apart in their ground planes; other bodies
            // keep their place.
            const float depth = std::fmax(kPushShare * r - apart.Length(), kLeastPush);
            FcVector direction = normal;
            if (bladeB != nullptr) {
                direction = InPlane(normal, bladeB->surface_normal);
                if (AnyComponentAtLeast(direction, kTiny)) {
                    direction.Normalise();
                    bladeB->SetPosition(bladeB->position - direction * (depth * 0.5f));
                }
            }
            if (bladeA != nullptr) {
                direction = InPlane(direction, bladeA->surface_normal);
                if (AnyComponentAtLeast(direction, kTiny)) {
                    direction.Normalise();
                    bladeA->SetPosition(bladeA->position + direction * (depth * 0.5f));
                }
            }
        }
    }
}

u32 qcServerTrack::BuildSweepRays(const qiSim& sim, FcArray<FsRay>& rays)
{
    if (rays.capacity - rays.count < kSweepPoints) {
        const u64 wanted = static_cast<u64>(rays.count) * 3 / 2 + kSweepPoints;
        if (wanted > 0xFFFFFFFFu || !rays.SetCapacity(static_cast<u32>(wanted))) {
            // Whatever room is left is used; the rest is counted.
        }
    }
    const u32 room = rays.capacity - rays.count;
    const u32 built = sim.BuildSweepRays(rays.items + rays.count, room);
    const u32 kept = built < room ? built : room;
    m_counts.dropped += built - kept;
    rays.count += kept;
    return kept;
}

bool qcServerTrack::ExpandSegmentTriangles(const qcTrackSegment& segment)
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    m_triangles.count = 0;
    if (common == nullptr) {
        return false;
    }
    const u32 count = segment.collision_tris.count;
    if (m_triangles.capacity < count && !m_triangles.SetCapacity(count)) {
        // Out of memory: the triangles that fit are tested, the rest counted.
        m_counts.dropped += count - m_triangles.capacity;
    }
    const u32 expanded = count < m_triangles.capacity ? count : m_triangles.capacity;
    for (u32 i = 0; i < expanded; ++i) {
        common->ExpandTriangle(segment, i, m_triangles.items[i]);
    }
    m_triangles.count = expanded;
    return true;
}

void qcServerTrack::CollideWithTrack(float dt)
{
    m_counts.track_contacts = 0;
    m_counts.ground_contacts = 0;
    m_counts.dropped = 0;
    m_rays.count = 0;
    m_records.count = 0;

    // Every ray of every body first, before any response moves a body.
    for (u32 i = 0; i < sims.count; ++i) {
        // A blade's own class answers the cast to it at once.
        qcBladeSim* blade = CastObject<qcBladeSim>(sims[i]);
        qiRigidBodySim* body = blade != nullptr ? blade : CastObject<qiRigidBodySim>(sims[i]);
        if (body == nullptr || !body->collides_with_track || body->segment == nullptr) {
            continue;
        }
        const u32 first = m_rays.count;
        const u32 built = BuildSweepRays(*body, m_rays);
        if (built != 0 &&
            !Append(m_records, sSweepRecord{body, body->segment, body->segment->index, i, first, built})) {
            m_rays.count = first;
        }
    }
    if (m_records.count == 0) {
        return;
    }

    // By segment, so that each segment's triangles are expanded once; by
    // place in sims within a segment, so that the order is repeatable (no
    // two records share a place: any sort gives this one order).
    std::sort(m_records.begin(), m_records.end(), [](const sSweepRecord& a, const sSweepRecord& b) {
        return a.segment_index != b.segment_index ? a.segment_index < b.segment_index : a.order < b.order;
    });

    const sSweepRecord* end = m_records.end();
    for (const sSweepRecord* group = m_records.begin(); group != end;) {
        const sSweepRecord* last = group;
        while (last != end && last->segment == group->segment) {
            ++last;
        }
        CollideSegmentGroup(group, last, dt);
        group = last;
    }
}

void qcServerTrack::CollideSegmentGroup(const sSweepRecord* first, const sSweepRecord* last, float dt)
{
    qcTrackSegment* segment = first->segment;
    // The segment's triangles as the track expanded them when it loaded,
    // with the grid that finds those near each ray; a segment without one
    // (a track built in memory) is expanded here and scanned.
    const qcTriangleGrid* grid = segment->GetCollisionGrid();
    if (grid == nullptr && !ExpandSegmentTriangles(*segment)) {
        return;
    }
    const FsTriangle* triangles = grid != nullptr ? grid->GetTriangles() : m_triangles.items;
    const u32 triangleCount = grid != nullptr ? grid->GetCount() : m_triangles.count;
    m_hits.count = 0;
    m_groupBlades.count = 0;

    // Every ray of the group is cast before the first contact is answered.
    for (const sSweepRecord* record = first; record != last; ++record) {
        if (qcBladeSim* blade = CastObject<qcBladeSim>(record->body)) {
            Append(m_groupBlades, blade);
        }
        const FsRay* rays = m_rays.items + record->first_ray;
        qsSweepHit hit;
        if (!CastSweepRays(rays, record->ray_count, triangles, triangleCount, hit, grid)) {
            continue;
        }
        const FsRay& ray = rays[hit.ray];
        sTrackHit contact{record->body, {}};
        contact.contact.segment = segment;
        contact.contact.point = ray.origin + ray.direction * (ray.length * hit.t);
        contact.contact.normal = triangles[hit.triangle].plane.n;
        contact.contact.t = hit.t;
        contact.contact.surface_type = static_cast<s32>(segment->collision_tris[hit.triangle].surface_type);
        Append(m_hits, contact);
    }

    const bool bladeTriangles = !GetDefaultSwitchSet().Contains(kSwitchNoBladeTriangleCollisions);
    for (const sTrackHit& hit : m_hits) {
        m_counts.track_contacts += 1;
        if (qcBladeSim* blade = CastObject<qcBladeSim>(hit.body)) {
            if (bladeTriangles) {
                blade->CollideWithTriangles(hit.contact, triangles, triangleCount, dt, grid);
            }
        } else {
            // Back to the moment of the contact, then the body's own answer.
            hit.body->AdvanceFromPreviousPose(hit.contact.t * dt);
            bool answered = false;
            hit.body->CollideWithSegment(hit.contact, answered);
        }
    }

    for (qcBladeSim* blade : m_groupBlades) {
        m_counts.ground_contacts += 1;
        blade->ResolveGroundContact(segment, blade->position, blade->orientation, blade->cursor, triangles,
                                    triangleCount, grid);
    }
}
