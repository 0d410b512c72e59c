#pragma once

// Small track fixtures built in code: box-shaped AI sections and a scoped
// current common track.
#include "sim/ai/qcAISegment.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <gtest/gtest.h>

#include <utility>

inline FcPlane MakePlane(const FcVector& n, float d)
{
    FcPlane plane;
    plane.Set(n, d);
    return plane;
}

// The section x0..x1 (u from x0), y0..y1 (v from y0: plane 0 at y0) and
// z0..z1 (along z), every normal pointing inside.
inline qcAISegment* MakeBoxSection(float x0, float x1, float y0, float y1, float z0, float z1)
{
    qcAISegment* section = qcAISegment::Create();
    const FcPlane planes[6] = {
        MakePlane({0, 1, 0}, -y0), MakePlane({1, 0, 0}, -x0), MakePlane({0, -1, 0}, y1),
        MakePlane({-1, 0, 0}, x1), MakePlane({0, 0, -1}, z1), MakePlane({0, 0, 1}, -z0),
    };
    for (const FcPlane& plane : planes) {
        section->planes.Add(plane);
    }
    return section;
}

// Links the sections into a ring in the given order.
inline void LinkRing(qcAISegment* const* sections, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        sections[i]->p_next = sections[(i + 1) % count];
        sections[(i + 1) % count]->p_prev = sections[i];
    }
}

// A common track that is current for the fixture's lifetime (the previous
// one is restored after), holding only a lap length.
class ScopedLapLength {
public:
    explicit ScopedLapLength(float length) : m_previous(qcCommonTrack::GetCurrent())
    {
        m_track = qcCommonTrack::Create();
        m_track->ai_track_length = length;
        qcCommonTrack::SetCurrent(m_track);
    }
    ~ScopedLapLength()
    {
        m_track->Destroy();
        qcCommonTrack::SetCurrent(m_previous);
    }
    ScopedLapLength(const ScopedLapLength&) = delete;
    ScopedLapLength& operator=(const ScopedLapLength&) = delete;

private:
    qcCommonTrack* m_previous;
    qcCommonTrack* m_track;
};

inline void ExpectNearVector(const FcVector& actual, const FcVector& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}


// A vertex at world (x, y, z), which must lie on the packing grid.
inline qsCollisionVertex MakeVertex(float x, float y, float z, u16 colour = 0x7BEF)
{
    qsCollisionVertex vertex;
    vertex.colour = colour;
    vertex.position.x = static_cast<s16>(x / qsCollisionVertex::kHorizontalStep);
    vertex.position.y = static_cast<s16>(y / qsCollisionVertex::kVerticalStep);
    vertex.position.z = static_cast<s16>(z / qsCollisionVertex::kHorizontalStep);
    return vertex;
}

inline qsCollisionTriangle MakePackedTriangle(u16 a, u16 b, u16 c, const FcVector& normal, float d, s8 surface = 0)
{
    qsCollisionTriangle triangle;
    triangle.plane = MakePlane(normal, d);
    triangle.indices[0] = a;
    triangle.indices[1] = b;
    triangle.indices[2] = c;
    triangle.surface_type = surface;
    return triangle;
}

// A straight run of segments along z, each 10 long, 2 wide (x 0..2) and 1
// high (floor y = 0), with sectionsPerSegment box sections each and a floor
// of two triangles; linked into rings (the last leads back to the first).
// Geometry is not closed, but the rings, the lists and the volumes are.
inline qcCommonTrack* MakeStraightTrack(u32 segmentCount, u32 sectionsPerSegment)
{
    qcCommonTrack* track = qcCommonTrack::Create();
    const float length = 10.0f;
    const float sectionLength = length / sectionsPerSegment;
    for (u32 i = 0; i < segmentCount; ++i) {
        const float z0 = length * i;
        const float z1 = z0 + length;
        qcTrackSegment* segment = qcTrackSegment::Create();
        segment->index = i;
        segment->exit_plane = MakePlane({0, 0, 1}, -z1);
        segment->bounding_box.Set(0, 0, z0, 2, 1, z1);
        segment->bounding_sphere = {{1, 0.5f, z0 + 5}, 6, 36};
        const u16 base = static_cast<u16>(track->collision_vertices.count);
        track->collision_vertices.Add(MakeVertex(0, 0, z0));
        track->collision_vertices.Add(MakeVertex(2, 0, z0));
        track->collision_vertices.Add(MakeVertex(0, 0, z1));
        track->collision_vertices.Add(MakeVertex(2, 0, z1));
        segment->collision_tris.Add(MakePackedTriangle(base, base + 2, base + 1, {0, 1, 0}, 0));
        segment->collision_tris.Add(MakePackedTriangle(base + 1, base + 2, base + 3, {0, 1, 0}, 0));
        for (u32 k = 0; k < sectionsPerSegment; ++k) {
            // v from the ceiling (y 1) to the floor (y 0).
            qcAISegment* section =
                MakeBoxSection(0, 2, 0, 1, z0 + sectionLength * k, z0 + sectionLength * (k + 1));
            std::swap(section->planes[qcAISegment::kCeiling], section->planes[qcAISegment::kFloor]);
            section->start_z = (z0 + sectionLength * k) * TrackDistanceScale;
            segment->ai_segments.Add(section);
        }
        track->segments.Add(segment);
    }
    LinkTrackRings(*track);
    track->ai_track_length = length * segmentCount * TrackDistanceScale;
    track->ai_start_finish_z = 0.0f;
    return track;
}
