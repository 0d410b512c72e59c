#pragma once

// Small track fixtures built in code: box-shaped AI sections and a scoped
// current common track.
#include "sim/ai/qcAISegment.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/track/qcCommonTrack.h"

#include <gtest/gtest.h>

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
