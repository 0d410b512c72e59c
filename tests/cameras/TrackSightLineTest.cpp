// The sight line from a camera's eye to a blade, against the track's floor
// and walls.
#include "cameras/TrackSightLine.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tests/sim/TrackTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The straight test track (road x 0..2, floor y 0) with a wall 4 high along
// the right side of its second segment (x 2, z 10..20), facing the road.
qcCommonTrack* MakeWalledStraight()
{
    qcCommonTrack* track = MakeStraightTrack(4, 1);
    qcTrackSegment* segment = track->segments[1];
    const u16 base = static_cast<u16>(track->collision_vertices.count);
    track->collision_vertices.Add(MakeVertex(2, 0, 10));
    track->collision_vertices.Add(MakeVertex(2, 0, 20));
    track->collision_vertices.Add(MakeVertex(2, 4, 10));
    track->collision_vertices.Add(MakeVertex(2, 4, 20));
    segment->collision_tris.Add(MakePackedTriangle(base, base + 1, base + 2, {-1, 0, 0}, 2));
    segment->collision_tris.Add(MakePackedTriangle(base + 1, base + 3, base + 2, {-1, 0, 0}, 2));
    return track;
}

} // namespace

TEST(TrackSightLine, TheFloorAndTheWallsFacingTheEyeHideWhatLiesBehindThem)
{
    qcCommonTrack* previous = qcCommonTrack::GetCurrent();
    qcCommonTrack* track = MakeWalledStraight();
    qcCommonTrack::SetCurrent(track);
    const struct Case {
        const char* what;
        FcVector eye;
        FcVector point;
        bool hidden;
    } cases[] = {
        {"along the road", {1.0f, 0.5f, 5.0f}, {1.0f, 0.5f, 35.0f}, false},
        {"through the wall from the road", {1.0f, 0.5f, 15.0f}, {5.0f, 0.5f, 15.0f}, true},
        {"past the wall's end", {1.0f, 0.5f, 25.0f}, {5.0f, 0.5f, 25.0f}, false},
        {"over the wall's top", {1.0f, 6.0f, 15.0f}, {5.0f, 5.0f, 15.0f}, false},
        {"down through the floor", {1.0f, 2.0f, 15.0f}, {1.0f, -2.0f, 15.0f}, true},
        // Walls and floor are seen from the road only, as the renderer
        // draws them.
        {"from behind the wall", {5.0f, 0.5f, 15.0f}, {1.0f, 0.5f, 15.0f}, false},
        {"up through the floor", {1.0f, -2.0f, 15.0f}, {1.0f, 2.0f, 15.0f}, false},
        // The ray stops a unit short: a blade's own floor does not hide it.
        {"a blade just over the floor", {1.0f, 2.0f, 15.0f}, {1.0f, 0.5f, 15.0f}, false},
        {"the eye at the point", {1.0f, 0.5f, 15.0f}, {1.0f, 0.5f, 15.0f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrackHidesPoint(c.eye, c.point), c.hidden) << c.what;
    }
    qcCommonTrack::SetCurrent(nullptr);
    EXPECT_FALSE(TrackHidesPoint({1.0f, 0.5f, 15.0f}, {5.0f, 0.5f, 15.0f})) << "without a track";
    qcCommonTrack::SetCurrent(previous);
    track->Destroy();
}
