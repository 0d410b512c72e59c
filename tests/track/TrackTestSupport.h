#pragma once

// A one-segment common track with a flat floor at y = 0 from -50 to 50 in x
// and z, made current for the object's lifetime, and helpers for blade
// proxies placed on it.
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "track/qcClientTrack.h"

#include <cfloat>

class FlatTrack {
public:
    // triangles: how many floor triangles the segment lists (at least 2; the
    // ones past the two that cover the floor lie far away, off the probe).
    explicit FlatTrack(u32 triangles = 2, u32 flags = 0)
    {
        track = qcCommonTrack::Create();
        segment = qcTrackSegment::Create();
        section = qcAISegment::Create();
        section->flags = flags;
        section->planes.SetCapacity(qcAISegment::kPlaneCount);
        section->planes.count = qcAISegment::kPlaneCount;
        section->planes[2].n = {0.0f, 1.0f, 0.0f};
        segment->ai_segments.SetCapacity(1);
        segment->ai_segments.items[segment->ai_segments.count++] = section;
        segment->p_next = segment;
        segment->p_prev = segment;
        section->p_next = section;
        section->p_prev = section;
        segment->bounding_sphere.radius = 1000.0f;
        segment->bounding_sphere.radius_squared = 1000000.0f;
        track->segments.SetCapacity(1);
        track->segments.items[track->segments.count++] = segment;

        const s16 corners[5][3] = {{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}, {0, 0, 0}};
        track->collision_vertices.SetCapacity(8);
        for (const auto& c : corners) {
            qsCollisionVertex v;
            v.colour = 0xF800;  // pure red
            v.position = {c[0], c[1], c[2]};
            track->collision_vertices.items[track->collision_vertices.count++] = v;
        }
        // Far-off slivers first, so a scan that skipped the first ones
        // would miss the floor.
        segment->collision_tris.SetCapacity(triangles);
        for (u32 i = 2; i < triangles; ++i) {
            qsCollisionTriangle sliver;
            sliver.plane.n = {0.0f, 1.0f, 0.0f};
            sliver.plane.d = 0.0f;
            sliver.indices[0] = sliver.indices[1] = sliver.indices[2] = 4;
            segment->collision_tris.items[segment->collision_tris.count++] = sliver;
        }
        // The floor: upward normal, plane y = 0 (n . p + d = 0).
        const u16 floor[2][3] = {{0, 2, 1}, {0, 3, 2}};
        for (const auto& f : floor) {
            qsCollisionTriangle t;
            t.plane.n = {0.0f, 1.0f, 0.0f};
            t.plane.d = 0.0f;
            t.indices[0] = f[0];
            t.indices[1] = f[1];
            t.indices[2] = f[2];
            t.surface_type = 1;
            segment->collision_tris.items[segment->collision_tris.count++] = t;
        }
        qcCommonTrack::SetCurrent(track);
    }
    ~FlatTrack() { track->Destroy(); }
    FlatTrack(const FlatTrack&) = delete;
    FlatTrack& operator=(const FlatTrack&) = delete;

    qcCommonTrack* track;
    qcTrackSegment* segment;
    qcAISegment* section;
};

// A blade proxy at a place, shown there without interpolation.
inline qcBladeProxy* BladeAt(const FcVector& position, qcTrackSegment* segment = nullptr)
{
    qcBladeProxy* blade = qcBladeProxy::Create();
    blade->prediction = false;
    blade->display_state.position = position;
    blade->segment = segment;
    return blade;
}

// Session state is global: tests that touch it start and end with the
// default (a live race, nobody local).
class SessionReset {
public:
    SessionReset() { ProxySessionView() = sProxySessionView{}; }
    ~SessionReset() { ProxySessionView() = sProxySessionView{}; }
};
