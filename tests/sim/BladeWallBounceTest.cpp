// A blade driven into a wall of the generated oval, with the track pass run
// for it every step: it bounces off, stays on the track and survives.
#include "sim/blade/qcBladeSim.h"

#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "tests/sim/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const qsSimFrame kFrame60 = qsSimFrame::FromSeconds(1.0f / 60.0f);

// About where the hover spring carries a standard blade above the floor.
constexpr float kRideHeight = 5.7f;

class BladeWallBounce : public OvalTrack {};

}  // namespace

TEST_F(BladeWallBounce, ABladeDrivenIntoTheOvalsWallBouncesOffAndDrivesOn)
{
    const qcCommonTrack& oval = *track;

    // Both walls, at a shallow and at a steep angle, at full throttle.
    struct Case {
        const char* what;
        float turn;   // radians off the track's direction
        float speed;
    } cases[] = {
        {"shallow, one side", 0.3f, 120.0f},
        {"shallow, other side", -0.3f, 120.0f},
        {"steep", 1.0f, 150.0f},
    };
    for (const Case& c : cases) {
        SeedSharedRandom(21);
        BladePtr blade = MakeLoadedBlade();
        qcTrackSegment* segment = oval.segments[3];  // on the main straight
        PlaceOverSection(*blade, segment, segment->ai_segments[0], 0.5f, 0.5f, kRideHeight, c.turn,
                         c.speed);
        blade->yoke = MakeYoke(1.0f);

        const float wallOffset = 10.0f * TrackDistanceScale;  // the floor is 20 wide
        u32 wallHits = 0;
        float worstOffset = 0.0f;
        // Two and a half seconds: to the end of the straight.
        for (int i = 0; i < 60 * 5 / 2; ++i) {
            StepOnTrack(*blade, oval, kFrame60);
            ASSERT_LT(blade->ground_distance, 20.0f) << c.what << ": no floor after " << i << " steps";
            worstOffset = std::fmax(worstOffset, std::fabs(blade->cursor.offset_x));
            ASSERT_LT(std::fabs(blade->cursor.offset_x), wallOffset) << c.what << ": through the wall at " << i;
            if (blade->pending_collision.count != 0) {
                const qsBladeCollisionState& record = blade->pending_collision.collisions[0];
                ASSERT_EQ(record.type, 1u) << c.what;  // the generated walls' surface
                // Off the wall: not moving into it any more.
                EXPECT_GE(record.velocity.Dot(record.normal), 0.0f) << c.what << " step " << i;
                ++wallHits;
            }
        }
        EXPECT_GT(wallHits, 0u) << c.what;
        EXPECT_GT(worstOffset, wallOffset * 0.5f) << c.what;
        // It survives, and drives on along the track.
        EXPECT_LT(blade->damage, 1.0f) << c.what;
        EXPECT_EQ(blade->state_flags & (qcBladeSim::kExploding | qcBladeSim::kDestroyed), 0u) << c.what;
        FcVector a;
        FcVector b;
        blade->cursor.p_segment->EvaluatePoint(0.5f, 1.0f, 0.0f, a);
        blade->cursor.p_segment->EvaluatePoint(0.5f, 1.0f, 1.0f, b);
        EXPECT_GT(blade->velocity.Dot(b - a), 0.0f) << c.what;
        EXPECT_GT(blade->velocity.Length(), 50.0f) << c.what;
    }
}
