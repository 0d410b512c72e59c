// The ground probe below the hover pads, and the first guess of the ground
// that the AI section gives.
#include "sim/blade/qcBladeSim.h"

#include "sim/ai/qsAISegmentCursor.h"
#include "sim/collision/qsGroundRecord.h"
#include "tests/sim/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kDegrees = 0.017453292f;

FcVector Unit(FcVector v)
{
    v.Normalise();
    return v;
}

// A normal tilted by the angle (degrees) from +y towards +x.
FcVector Tilted(float degrees)
{
    return {std::sin(degrees * kDegrees), std::cos(degrees * kDegrees), 0.0f};
}

FcVector PadBelow(const qcBladeSim& blade, u32 pad, float y)
{
    const FcVector p = blade.hover_points[pad].position;
    return {p.x, y, p.z};
}

class GroundContactOnTheOval : public OvalTrack {};

}  // namespace

TEST(GroundContact, ThePadsThatHitDecideTheHeightAndTheirSurfacesTheUpDirection)
{
    ScopedPhysicsModel model;
    BladePtr probe = MakeLoadedBlade();
    const qcBladeSim& b = *probe;
    struct Square {
        FcVector centre;
        FcVector normal;
        float half;
    };
    struct Case {
        const char* what;
        std::vector<Square> squares;
        FcVector surface_normal;
        float distance;
        FcVector up;
    } cases[] = {
        {"flat floor", {{{0, 0, 0}, {0, 1, 0}, 50}}, {0, 1, 0}, 5.0f, {0, 1, 0}},
        // All three down: the plane through the hits.
        {"tilted floor", {{{0, 0, 0}, Tilted(20), 50}}, {0, 1, 0}, 5.0f, Tilted(20)},
        {"pad 0 only", {{PadBelow(b, 0, 1), {0, 1, 0}, 0.5f}}, {0, 1, 0}, 4.0f, {0, 1, 0}},
        {"rear pads only", {{PadBelow(b, 0, 1), {0, 1, 0}, 0.5f}, {PadBelow(b, 1, 0), {0, 1, 0}, 0.5f}},
         {0, 1, 0}, 4.5f, {0, 1, 0}},
        // The nose pad's height counts before the others'.
        {"nose pad first", {{PadBelow(b, 0, 1), {0, 1, 0}, 0.5f}, {PadBelow(b, 2, -2), {0, 1, 0}, 0.5f}},
         {0, 1, 0}, 7.0f, {0, 1, 0}},
        // Nothing below: no ground, and the track's up stands.
        {"nothing below", {}, Tilted(10), 20.0f, Tilted(10)},
        // Beyond the wall-ride angle a surface adds (0, 1, 0) and does not
        // ground its pad, though its height still counts.
        {"steep under the nose",
         {{PadBelow(b, 0, 0), Tilted(20), 0.5f}, {PadBelow(b, 1, 0), Tilted(20), 0.5f},
          {PadBelow(b, 2, 0), Tilted(60), 0.5f}},
         {0, 1, 0}, 5.0f, Unit(Tilted(20) * 2.0f + FcVector{0, 1, 0})},
    };
    for (const Case& c : cases) {
        std::vector<FsTriangle> triangles;
        for (const Square& s : c.squares) {
            AddSquare(triangles, s.centre, s.normal, s.half);
        }
        BladePtr blade = MakeLoadedBlade();
        blade->surface_normal = c.surface_normal;
        blade->ground_extra = 3.0f;
        // No AI section: the record keeps the blade's track up.
        blade->ResolveGroundContact(nullptr, {0, 5, 0}, {}, blade->cursor, triangles.data(),
                                    static_cast<u32>(triangles.size()));
        EXPECT_NEAR(blade->ground_distance, c.distance, 1e-4f) << c.what;
        ExpectVectorNear(blade->up_direction, c.up, 1e-5f);
        EXPECT_EQ(blade->surface_normal, c.surface_normal) << c.what;
        EXPECT_EQ(blade->ground_extra, 3.0f) << c.what;
    }
}

TEST_F(GroundContactOnTheOval, TheAISectionGivesTheFloorNormalAndTheClearance)
{
    const qcCommonTrack& oval = *track;

    u32 checked = 0;
    for (qcTrackSegment* segment : oval.segments) {
        BladePtr blade = MakeLoadedBlade();
        qcAISegment* section = segment->ai_segments[1];
        PlaceOverSection(*blade, segment, section, 0.3f, 0.5f, 5.0f);
        // A cursor two sections behind its lap distance walks forward to it.
        qsAISegmentCursor cursor = blade->cursor;
        cursor.p_segment = section->p_prev->p_prev;
        qsGroundRecord record;
        ResetGroundFromAISegment(cursor, record);
        const FcVector n = section->planes[qcAISegment::kFloor].n;
        EXPECT_EQ(record.surface_normal, n);
        EXPECT_EQ(record.up_direction, n);
        EXPECT_NEAR(record.ground_distance, 5.0f, 0.01f) << "segment " << segment->index;
        EXPECT_EQ(record.ground_extra, record.ground_distance);
        ++checked;
    }
    EXPECT_GT(checked, 50u);

    // A cursor off the sections changes nothing.
    qsGroundRecord record;
    record.ground_distance = 7.0f;
    record.up_direction = Tilted(5);
    ResetGroundFromAISegment(qsAISegmentCursor{}, record);
    EXPECT_EQ(record.ground_distance, 7.0f);
    EXPECT_EQ(record.up_direction, Tilted(5));
}

TEST_F(GroundContactOnTheOval, EveryPadFindsTheFloorBelowItWithTheSegmentsTrianglesOrTheTrack)
{
    const qcCommonTrack& oval = *track;

    // Every segment, a little past its middle: straights, banked turns, the
    // hill.
    u32 checked = 0;
    for (qcTrackSegment* segment : oval.segments) {
        for (const float u : {0.3f, 0.5f, 0.7f}) {
            const float height = 5.7f;
            BladePtr blade = MakeLoadedBlade();
            PlaceOverSection(*blade, segment, segment->ai_segments[2], u, 0.5f, height, 0.2f);
            const FcVector n = blade->surface_normal;

            // Each pad on its own: a ray down the floor normal meets the floor
            // about the blade's height below.
            FcVector hits[3];
            float heights[3];
            for (u32 i = 0; i < 3; ++i) {
                const FcVector pad = RotatedBy(blade->orientation, blade->hover_points[i].position) + blade->position;
                FsRay ray;
                ray.SetFromPoints(pad, pad - n * 20.0f);
                qsTrackContact contact;
                ASSERT_TRUE(oval.QueryContact(contact, ray, segment, false))
                    << "segment " << segment->index << " pad " << i;
                // Plain floor, or the stretch of water or of dust.
                EXPECT_GE(contact.surface_type, 0);
                EXPECT_LE(contact.surface_type, 2);
                EXPECT_NEAR(contact.t * 20.0f, height, 0.15f) << "segment " << segment->index << " pad " << i;
                hits[i] = contact.point;
                heights[i] = contact.t * 20.0f;
            }
            const FcVector plane = Unit((hits[1] - hits[0]).Cross((hits[0] + hits[1]) * 0.5f - hits[2]));
            EXPECT_GT(plane.Dot(n), 0.999f);

            // The probe, from the segment's triangles and from the track.
            const std::vector<FsTriangle> triangles = ExpandSegment(oval, *segment);
            BladePtr fromList = MakeLoadedBlade();
            BladePtr fromTrack = MakeLoadedBlade();
            fromList->ResolveGroundContact(segment, blade->position, blade->orientation, blade->cursor,
                                           triangles.data(), static_cast<u32>(triangles.size()));
            fromTrack->ResolveGroundContact(segment, blade->position, blade->orientation, blade->cursor, nullptr, 0);
            for (const qcBladeSim* probed : {fromList.get(), fromTrack.get()}) {
                EXPECT_NEAR(probed->ground_distance, heights[2], 1e-4f) << "segment " << segment->index;
                ExpectVectorNear(probed->up_direction, plane, 1e-4f);
                EXPECT_EQ(probed->surface_normal, n);
                EXPECT_NEAR(probed->ground_extra, height, 0.1f) << "segment " << segment->index;
            }
            EXPECT_EQ(fromList->ground_distance, fromTrack->ground_distance);
            EXPECT_EQ(fromList->up_direction, fromTrack->up_direction);
            ++checked;
        }
    }
    EXPECT_GT(checked, 150u);
}
