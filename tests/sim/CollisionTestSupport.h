#pragma once

// Fixtures of the collision tests: switches set for a test's lifetime,
// blades placed with a heading and a velocity, hand-made surfaces, and a
// blade's step on a generated track with the collision passes run for it.
#include "core/switches/FcSwitchSet.h"
#include "sim/ai/qcAISegment.h"
#include "sim/blade/BladeMaths.h"
#include "sim/collision/qsSweepHit.h"
#include "sim/geometry/FsTriangle.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/sim/BladeTestSupport.h"
#include "tests/sim/GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The default switch set is put back as it was when the object goes.
class ScopedSwitches {
public:
    ScopedSwitches() : m_saved(GetDefaultSwitchSet()) {}
    ~ScopedSwitches() { GetDefaultSwitchSet() = m_saved; }
    ScopedSwitches(const ScopedSwitches&) = delete;
    ScopedSwitches& operator=(const ScopedSwitches&) = delete;

private:
    FcSwitchSet m_saved;
};

// The generated oval as the current common track, with a physics model and
// switches of the test's own.
class OvalTrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_loaded.Load("oval");
        ASSERT_NE(m_loaded.Track(), nullptr) << m_loaded.Error();
        track = m_loaded.Track();
    }

    LoadedDemoTrack m_loaded;
    const qcCommonTrack* track = nullptr;
    ScopedPhysicsModel model;
    ScopedSwitches switches;
};

// A loaded blade at p, heading (radians about y) and moving with v.
inline BladePtr MakeMovingBlade(const FcVector& p, float heading, const FcVector& v)
{
    BladePtr blade = MakeLoadedBlade();
    if (blade) {
        PlaceBlade(*blade, p, Heading(heading), v, 5.0f);
    }
    return blade;
}

inline bool IsFinite(const FcVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A square of side 2 x half centred at c, facing along the unit normal n,
// as two triangles.
inline void AddSquare(std::vector<FsTriangle>& out, const FcVector& c, const FcVector& n, float half)
{
    const FcVector helper = std::fabs(n.y) < 0.9f ? FcVector{0.0f, 1.0f, 0.0f} : FcVector{1.0f, 0.0f, 0.0f};
    FcVector a = n.Cross(helper);
    a.Normalise();
    const FcVector b = n.Cross(a);
    const FcVector p[4] = {c + (a + b) * half, c + (a - b) * half, c - (a + b) * half, c - (a - b) * half};
    FcPlane plane;
    plane.Set(n, -n.Dot(c));
    out.push_back({p[0], p[1], p[2], plane});
    out.push_back({p[0], p[2], p[3], plane});
}

// Every triangle of the segment in world space.
inline std::vector<FsTriangle> ExpandSegment(const qcCommonTrack& track, const qcTrackSegment& segment)
{
    std::vector<FsTriangle> out(segment.collision_tris.count);
    for (u32 i = 0; i < segment.collision_tris.count; ++i) {
        track.ExpandTriangle(segment, i, out[i]);
    }
    return out;
}

// Puts the blade height above the floor at fraction u across and t along
// the section, its up the floor's normal, its nose along the track turned by
// turn radians about that normal, moving along the nose at speed; the step
// starts there.
inline void PlaceOverSection(qcBladeSim& blade, qcTrackSegment* segment, qcAISegment* section, float u, float t,
                             float height, float turn = 0.0f, float speed = 0.0f)
{
    FcVector at;
    FcVector a;
    FcVector b;
    section->EvaluatePoint(u, 1.0f, t, at);
    section->EvaluatePoint(u, 1.0f, 0.0f, a);
    section->EvaluatePoint(u, 1.0f, 1.0f, b);
    const FcVector n = section->planes[qcAISegment::kFloor].n;
    FcVector f = b - a;
    f = f - n * f.Dot(n);
    f.Normalise();
    f = RotateAboutAxis(f, n, turn);
    const FcVector side = n.Cross(f);
    FcQuaternion q;
    q.SetFromMatrix({side.x, side.y, side.z, n.x, n.y, n.z, f.x, f.y, f.z});
    q.Normalise();
    PlaceBlade(blade, at + n * height, q, f * speed, height);
    blade.surface_normal = n;
    blade.up_direction = n;
    blade.segment = segment;
    blade.cursor.p_segment = section;
    blade.SetPosition(blade.position);
    blade.previous_position = blade.position;
    blade.previous_orientation = blade.orientation;
}

// One server step of a blade alone on the current common track: its update,
// then the track pass for it (the sweep against the triangles, the response
// to the nearest hit, the ground probe). The generated segments' triangles
// end at their boundaries, so the neighbours' are added: a hull point over
// the next segment would otherwise pass through its wall unseen.
inline void StepOnTrack(qcBladeSim& blade, const qcCommonTrack& track, const qsSimFrame& frame)
{
    blade.Update(frame, false);
    qcTrackSegment* segment = blade.segment;
    if (segment == nullptr) {
        return;
    }
    std::vector<FsTriangle> triangles;
    std::vector<s8> surfaces;
    for (const qcTrackSegment* near : {segment, segment->p_prev, segment->p_next}) {
        const std::vector<FsTriangle> more = ExpandSegment(track, *near);
        triangles.insert(triangles.end(), more.begin(), more.end());
        for (const qsCollisionTriangle& packed : near->collision_tris) {
            surfaces.push_back(packed.surface_type);
        }
    }
    const u32 count = static_cast<u32>(triangles.size());
    FsRay rays[qiSim::kHullPoints];
    const u32 rayCount = std::min(blade.BuildSweepRays(rays, qiSim::kHullPoints), qiSim::kHullPoints);
    if (rayCount == 0) {
        return;
    }
    qsSweepHit hit;
    if (CastSweepRays(rays, rayCount, triangles.data(), count, hit)) {
        qsTrackContact contact;
        contact.segment = segment;
        contact.point = rays[hit.ray].PointAt(hit.t);
        contact.normal = triangles[hit.triangle].plane.n;
        contact.t = hit.t;
        contact.surface_type = surfaces[hit.triangle];
        blade.CollideWithTriangles(contact, triangles.data(), count, frame.dt);
    }
    blade.ResolveGroundContact(segment, blade.position, blade.orientation, blade.cursor, triangles.data(), count);
}
