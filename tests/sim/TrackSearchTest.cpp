#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include "TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Six segments S0..S5 along x, each claiming x in (a, b] through its exit
// plane and its predecessor's: S0 (-10, 1], S1 (1, 2], S2 (2, 3], S3 none,
// S4 (2, 3] again, S5 none. Big spheres, small boxes, and one box section
// each, placed where a test wants the segment's AI middle.
class SearchRing : public ::testing::Test {
protected:
    SearchRing()
    {
        const float exits[6] = {1, 2, 3, 2, 3, -10};
        for (u32 i = 0; i < 6; ++i) {
            qcTrackSegment* s = qcTrackSegment::Create();
            s->index = i;
            s->exit_plane = MakePlane({1, 0, 0}, -exits[i]);
            s->bounding_sphere = {{0, 0, 0}, 100, 10000};
            s->bounding_box.Set(10.0f * i, 0, 0, 10.0f * i + 1, 1, 1);
            s->ai_segments.Add(MakeBoxSection(0, 1, 0, 1, 20.0f * i, 20.0f * i + 1));
            segment[i] = s;
        }
        for (u32 i = 0; i < 6; ++i) {
            segment[i]->p_next = segment[(i + 1) % 6];
            segment[(i + 1) % 6]->p_prev = segment[i];
            segment[i]->ai_segments[0]->p_next = segment[(i + 1) % 6]->ai_segments[0];
            segment[(i + 1) % 6]->ai_segments[0]->p_prev = segment[i]->ai_segments[0];
        }
    }
    ~SearchRing() override
    {
        for (qcTrackSegment* s : segment) {
            s->Destroy();
        }
    }

    // Moves segment i's section so that its middle (0.5, 1.0, 0.5) is at z.
    void PutSectionMiddleAt(u32 i, float z)
    {
        qcAISegment* section = segment[i]->ai_segments[0];
        section->planes[qcAISegment::kEnd] = MakePlane({0, 0, -1}, z + 0.5f);
        section->planes[qcAISegment::kStart] = MakePlane({0, 0, 1}, -(z - 0.5f));
    }

    qcTrackSegment* segment[6];
};

}  // namespace

TEST_F(SearchRing, APointIsFoundFromAnyStart)
{
    for (qcTrackSegment* start : segment) {
        FcVector p{1.5f, 0, 0};
        EXPECT_EQ(FindTrackSegment(p, start), segment[1]) << start->index;
        FcVector q{0.0f, 0, 0};
        EXPECT_EQ(FindTrackSegment(q, start), segment[0]) << start->index;
    }
}

TEST_F(SearchRing, AnExitPlaneBelongsToItsOwnSegment)
{
    FcVector p{2, 0, 0};
    EXPECT_EQ(FindTrackSegment(p, segment[0]), segment[1]);
}

TEST_F(SearchRing, OfTwoClaimantsFarFromTheStartTheNearerAIMiddleWins)
{
    // S2 and S4 both hold x = 2.5.
    FcVector p{2.5f, 0, 30};
    PutSectionMiddleAt(2, 100);
    PutSectionMiddleAt(4, 30);
    EXPECT_EQ(FindTrackSegment(p, segment[0]), segment[4]);
    PutSectionMiddleAt(4, -200);
    EXPECT_EQ(FindTrackSegment(p, segment[0]), segment[2]);
    // Equals: the first in ring order from the start wins.
    PutSectionMiddleAt(2, 60);
    PutSectionMiddleAt(4, 0);
    EXPECT_EQ(FindTrackSegment(p, segment[0]), segment[2]);
    // A claimant next to the start is taken after the first pass.
    PutSectionMiddleAt(4, 30);
    EXPECT_EQ(FindTrackSegment(p, segment[1]), segment[2]);
}

TEST_F(SearchRing, OutsideEverySphereTheNearestBoxCentreWins)
{
    for (qcTrackSegment* s : segment) {
        s->bounding_sphere = {{0, 0, 0}, 1, 1};
    }
    FcVector p{31, 0.5f, 50};
    EXPECT_EQ(FindTrackSegment(p, segment[1]), segment[3]);
    EXPECT_EQ(p, (FcVector{31, 0.5f, 50}));
}

TEST_F(SearchRing, APointThatIsNotFiniteMovesToTheOrigin)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        FcVector p{bad, 7, 7};
        EXPECT_EQ(FindTrackSegment(p, segment[3]), segment[0]);
        EXPECT_EQ(p, (FcVector{0, 0, 0}));
    }
    FcVector q{std::numeric_limits<float>::quiet_NaN(), 0, 0};
    EXPECT_EQ(qcTrackSegment::FindNearestSegment(segment[2], q), segment[0]);
}

namespace {

// One segment of a track with 30 stacked floor triangles at decreasing
// heights (triangle i at y = 7.25 - 0.25 i) over x 0..4, z 0..4, vertices
// coloured red, green and blue.
class ContactTrack : public ::testing::Test {
protected:
    ContactTrack()
    {
        track = qcCommonTrack::Create();
        segment = qcTrackSegment::Create();
        track->segments.Add(segment);
        for (u32 i = 0; i < 30; ++i) {
            const float y = 7.25f - 0.25f * i;
            const u16 base = static_cast<u16>(track->collision_vertices.count);
            track->collision_vertices.Add(MakeVertex(0, y, 0, 0xF800));
            track->collision_vertices.Add(MakeVertex(0, y, 4, 0x07E0));
            track->collision_vertices.Add(MakeVertex(4, y, 0, 0x001F));
            segment->collision_tris.Add(MakePackedTriangle(base, base + 1, base + 2, {0, 1, 0}, -y, static_cast<s8>(-i)));
        }
    }
    ~ContactTrack() override { track->Destroy(); }

    qsTrackContact Query(bool skip, float fromY = 10, float length = 20)
    {
        qsTrackContact contact;
        const FsRay ray{{1, fromY, 1}, {0, -1, 0}, length};
        track->QueryContact(contact, ray, segment, skip);
        return contact;
    }

    qcCommonTrack* track;
    qcTrackSegment* segment;
};

}  // namespace

TEST_F(ContactTrack, TheNearestTriangleWinsAndTheRespawnSkipsTheFirstTwentyFour)
{
    qsTrackContact contact = Query(false);
    ASSERT_TRUE(contact.HasContact());
    EXPECT_EQ(contact.surface_type, 0);
    EXPECT_EQ(contact.segment, segment);
    EXPECT_EQ(contact.normal, (FcVector{0, 1, 0}));
    ExpectNearVector(contact.point, {1, 7.25f, 1});

    contact = Query(true);
    ASSERT_TRUE(contact.HasContact());
    EXPECT_EQ(contact.surface_type, -24);
    ExpectNearVector(contact.point, {1, 1.25f, 1});

    segment->collision_tris.count = 24;
    EXPECT_FALSE(Query(true).HasContact());
}

TEST_F(ContactTrack, MissesKeepTheRecordAndEqualFractionsKeepTheEarlierTriangle)
{
    qsTrackContact contact;
    contact.surface_type = 77;
    const FsRay up{{1, -10, 1}, {0, 1, 0}, 30};  // from behind every triangle
    EXPECT_FALSE(track->QueryContact(contact, up, segment, false));
    EXPECT_EQ(contact.t, qsTrackContact::kNoContact);
    EXPECT_EQ(contact.surface_type, 77);

    segment->collision_tris[1] = segment->collision_tris[0];
    segment->collision_tris[1].surface_type = 9;
    EXPECT_EQ(Query(false).surface_type, 0);

    // A later query that finds nothing nearer still reports the earlier contact.
    contact = Query(false);
    const FsRay shortRay{{1, 10, 1}, {0, -1, 0}, 1};
    EXPECT_TRUE(track->QueryContact(contact, shortRay, segment, false));
    EXPECT_EQ(contact.surface_type, 0);
}

TEST_F(ContactTrack, ContactColoursBlendTheCorners)
{
    struct Case {
        const char* what;
        FcVector point;
        FcColour expected;
    };
    const float third = 1.0f / 3.0f;
    const Case cases[] = {
        {"vertex a", {0, 7.25f, 0}, {1, 0, 0}},
        {"vertex b", {0, 7.25f, 4}, {0, 1, 0}},
        {"middle of a-b", {0, 7.25f, 2}, {0.5f, 0.5f, 0}},
        {"middle of b-c", {2, 7.25f, 2}, {0, 0.5f, 0.5f}},
        {"centroid", {4.0f / 3.0f, 7.25f, 4.0f / 3.0f}, {third, third, third}},
    };
    for (const Case& c : cases) {
        qsTrackContact contact;
        contact.segment = segment;
        contact.point = c.point;
        FcColour colour;
        track->GetContactColour(contact, 0, colour);
        EXPECT_NEAR(colour.r, c.expected.r, 1e-5f) << c.what;
        EXPECT_NEAR(colour.g, c.expected.g, 1e-5f) << c.what;
        EXPECT_NEAR(colour.b, c.expected.b, 1e-5f) << c.what;
    }
}

TEST_F(ContactTrack, ADegenerateTriangleStillGivesAColour)
{
    // Three collinear vertices: no weights, so the mean of the corners.
    track->collision_vertices[2] = MakeVertex(0, 7.25f, 2, 0x001F);
    qsTrackContact contact;
    contact.segment = segment;
    contact.point = {0, 7.25f, 1};
    FcColour colour;
    track->GetContactColour(contact, 0, colour);
    EXPECT_NEAR(colour.r, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(colour.g, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(colour.b, 1.0f / 3.0f, 1e-6f);

    // A triangle index past the list gives the default grey, not a read
    // beyond it.
    track->GetContactColour(contact, 1000, colour);
    EXPECT_EQ(colour, qsCollisionVertex{}.GetColour());
}
