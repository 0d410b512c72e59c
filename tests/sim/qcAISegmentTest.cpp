/*
 * Checks the arithmetic that turns world points into track sections, fractions, offsets and lap
 * distances, and back again. Many tests use a ring of three boxes whose answers can be worked out
 * by hand, where one track unit is 120 world units; others build a straight track or load the oval
 * one. Where a quicker route to a result exists, it is compared exactly with the plain one, so a
 * change that only alters the rounding fails too. The lap length and the current track are shared
 * state: the fixture sets up a lap length for its tests, and the index test puts its own track in
 * place and restores the previous one.
 */
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/geometry/GeometryTests.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include "GeneratedTrackSupport.h"
#include "TrackTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace {

// Three boxes x 0..2, y 0..1 end to end along z (0..5, 5..10, 10..15), in a
// ring, with the base line at u 0.5, v 0 and start_z in track units.
class ThreeBoxes : public ::testing::Test {
protected:
    // The lap is 15 world units, or 0.125 track units, which matches the three boxes of 5 each.
    ThreeBoxes() : m_lap(15.0f / 120.0f)
    {
        for (int i = 0; i < 3; ++i) {
            box[i] = MakeBoxSection(0, 2, 0, 1, 5.0f * i, 5.0f * (i + 1));
            // The base line is given as a fraction of the section: 0.5 of a width of 2 puts it at
            // x 1.
            box[i]->base_line_start_x = 0.5f;
            box[i]->base_line_start_y = 0.0f;
            box[i]->start_z = 5.0f * i / 120.0f;
        }
        // The last box leads back to the first, whose start_z is 0. The start line therefore lies
        // between box 2 and box 0.
        LinkRing(box, 3);
    }
    ~ThreeBoxes() override
    {
        // The fixture made the boxes and destroys them here, so a test must not destroy one
        // itself.
        for (qcAISegment* section : box) {
            section->Destroy();
        }
    }

    ScopedLapLength m_lap;
    qcAISegment* box[3];
};

}  // namespace

TEST_F(ThreeBoxes, EvaluatePointInsideAndBeyondTheSection)
{
    struct Case {
        float u, v, t;
        FcVector expected;
    };
    // In the first box a point is x = 2u, y = v, z = 5t, so u 0.25, v 0.75, t 0.2 gives (0.5,
    // 0.75, 1). The same rule continues outside the walls: u 1.5 gives x 3.
    const Case cases[] = {
        {0.25f, 0.75f, 0.2f, {0.5f, 0.75f, 1.0f}},   // inside
        {1.5f, 0.5f, 0.5f, {3.0f, 0.5f, 2.5f}},      // beyond plane 3
        {0.5f, 1.5f, 0.5f, {1.0f, 1.5f, 2.5f}},      // beyond plane 2
        {1.5f, -0.5f, 0.5f, {3.0f, -0.5f, 2.5f}},    // beyond both
        {0.0f, 1.0f, 1.0f, {0.0f, 1.0f, 5.0f}},      // a corner, bounds included
    };
    for (const Case& c : cases) {
        FcVector out;
        box[0]->EvaluatePoint(c.u, c.v, c.t, out);
        SCOPED_TRACE(testing::Message() << "u " << c.u << " v " << c.v << " t " << c.t);
        ExpectNearVector(out, c.expected);
    }
}

TEST_F(ThreeBoxes, TrackingFindsTheSectionFromEitherSide)
{
    // The point lies in the middle box, one step ahead of the first start and one step behind the
    // second.
    for (qcAISegment* start : {box[0], box[2]}) {
        qsAISegmentCursor cursor;
        cursor.p_segment = start;
        float offsets[2];
        float t;
        cursor.Update({1.5f, 0.25f, 7.0f}, offsets, t);
        EXPECT_EQ(cursor.p_segment, box[1]);
        // z 7 is 2 into a box that runs from 5 to 10, so t is 0.4.
        EXPECT_NEAR(t, 0.4f, 1e-6f);
        // x 1.5 is u 0.75, which is 0.25 from the base line. Times the width of 2 and divided by
        // 120, that is the offset in track units.
        EXPECT_NEAR(offsets[0], 0.25f * 2.0f / 120.0f, 1e-7f);
        EXPECT_NEAR(offsets[1], 0.25f / 120.0f, 1e-7f);
    }
}

TEST_F(ThreeBoxes, APointOnAnEndPlaneBelongsToTheNextSection)
{
    qcAISegment* section = nullptr;
    // z 5 is both the end of box 0 and the start of box 1. The second section must win with t 0,
    // also when the search comes back from box 2, or the answer would depend on where the search
    // began.
    EXPECT_EQ(LocateInAISegments({1, 0.5f, 5}, section, box[0]), 0.0f);
    EXPECT_EQ(section, box[1]);
    EXPECT_EQ(LocateInAISegments({1, 0.5f, 5}, section, box[2]), 0.0f);
    EXPECT_EQ(section, box[1]);
}

TEST_F(ThreeBoxes, UpdateTrackCursorSetsTheLapDistanceAndSkipsAnEmptyCursor)
{
    qsAISegmentCursor cursor;
    // An empty cursor has no section to start from, so it is left as it was.
    UpdateTrackCursor(cursor, {1, 0.5f, 7});
    EXPECT_EQ(cursor.p_segment, nullptr);
    EXPECT_EQ(cursor.lap_distance, 0.0f);

    cursor.p_segment = box[0];
    UpdateTrackCursor(cursor, {1, 0.5f, 7});
    EXPECT_EQ(cursor.p_segment, box[1]);
    // The distance is the section's start, 5/120, plus 0.4 of its length of 5/120.
    EXPECT_NEAR(cursor.lap_distance, 7.0f / 120.0f, 1e-6f);
    EXPECT_NEAR(cursor.t, 0.4f, 1e-6f);
}

TEST_F(ThreeBoxes, TheSectionThatCrossesTheStartLineRunsToTheLapLength)
{
    // The last box's successor starts at 0, so its end is the lap length.
    EXPECT_FLOAT_EQ(SectionEndDistance(*box[2]), 15.0f / 120.0f);
    // Without this rule box 2 would run from 10/120 back to 0, and distances would fall along it
    // instead of rising.
    EXPECT_FLOAT_EQ(LapDistanceInSection(*box[2], 1.0f), 15.0f / 120.0f);
    EXPECT_FLOAT_EQ(SectionEndDistance(*box[0]), 5.0f / 120.0f);
}

TEST_F(ThreeBoxes, DistancesGiveSectionsAndWorldPoints)
{
    qsAISegmentCursor cursor;
    // 7 is 2 into box 1, giving t 0.4, and 14 is 4 into box 2, giving t 0.8. The starts make the
    // search go back once and on past a section once.
    EXPECT_NEAR(FindAISegmentAtDistance(cursor, box[2], 7.0f / 120.0f), 0.4f, 1e-5f);
    EXPECT_EQ(cursor.p_segment, box[1]);
    EXPECT_NEAR(FindAISegmentAtDistance(cursor, box[0], 14.0f / 120.0f), 0.8f, 1e-5f);
    EXPECT_EQ(cursor.p_segment, box[2]);

    // Offsets (0.5 world across, 0.25 world up) from the base line (u 0.5, v 0).
    const float offsets[2] = {0.5f / 120.0f, 0.25f / 120.0f};
    FcVector point;
    cursor.p_segment = box[0];
    // The cursor moves along to the section that holds the distance. The base line is at x 1, y 0,
    // so the offsets give x 1.5 and y 0.25, and 12 world units along the lap is z 12.
    PointAtTrackDistance(cursor, 12.0f / 120.0f, offsets, point);
    EXPECT_EQ(cursor.p_segment, box[2]);
    ExpectNearVector(point, {1.5f, 0.25f, 12.0f});
}

TEST_F(ThreeBoxes, DistancesOutsideTheLapEndTheWalkInsteadOfLoopingForEver)
{
    qsAISegmentCursor cursor;
    // The lap is only 0.125 long, so no section of the ring holds 99 and a search without a limit
    // would go round without end. The test asks only that the call returns with some section in
    // the cursor, not which one.
    FindAISegmentAtDistance(cursor, box[0], 99.0f);
    EXPECT_NE(cursor.p_segment, nullptr);
    FindAISegmentAtDistance(cursor, box[1], -99.0f);
    EXPECT_NE(cursor.p_segment, nullptr);
}

TEST_F(ThreeBoxes, WrapTrackDistanceWrapsByRemainder)
{
    const float lap = 15.0f / 120.0f;
    struct Case {
        float in, out;
    };
    // Several laps either way land on the lap, not one lap nearer.
    const Case cases[] = {{-0.05f, lap - 0.05f}, {lap + 0.02f, 0.02f}, {3 * lap + 0.01f, 0.01f},
                          {-2 * lap - 0.03f, lap - 0.03f}, {0.05f, 0.05f}, {lap, lap}, {0.0f, 0.0f}};
    // 3 * lap + 0.01 is 0.385 and must give 0.01, where taking off a single lap would leave 0.26.
    // A distance of exactly one lap stays as it is and does not become 0.
    for (const Case& c : cases) {
        EXPECT_NEAR(WrapTrackDistance(c.in), c.out, 1e-6f) << c.in;
    }
}

TEST_F(ThreeBoxes, FindNearestAISegmentNeedsABracket)
{
    qsAISegmentCursor cursor;
    cursor.p_segment = box[0];
    EXPECT_NEAR(FindNearestAISegment({1, 0.5f, 7}, cursor), 0.4f, 1e-6f);
    EXPECT_EQ(cursor.p_segment, box[1]);

    // z -1 lies before the first box and z 20 behind the last, so no section has the point between
    // its two end planes. The result is then 0 with an empty cursor, and since 0 is also a valid
    // t, a caller has to check the section.
    for (float z : {-1.0f, 20.0f}) {
        // The start is set anew each time because a failed search leaves the cursor empty.
        cursor.p_segment = box[0];
        EXPECT_EQ(FindNearestAISegment({1, 0.5f, z}, cursor), 0.0f);
        EXPECT_EQ(cursor.p_segment, nullptr) << z;
    }
}

TEST_F(ThreeBoxes, WallDistancesOffsetsAndTheirInverse)
{
    float walls[4];
    // With a width of 2 and a height of 1, u 0.25 is 0.5 from the u 0 side and 1.5 from the u 1
    // side, and v 0.75 is 0.75 from the v 0 side and 0.25 from the v 1 side. The floor is the v 1
    // side, so the last entry is the distance to the floor.
    box[0]->GetWallDistances(0.25f, 0.75f, 0.3f, walls);
    EXPECT_FLOAT_EQ(walls[0], 0.5f);
    EXPECT_FLOAT_EQ(walls[1], 1.5f);
    EXPECT_FLOAT_EQ(walls[2], 0.75f);
    EXPECT_FLOAT_EQ(walls[3], 0.25f);

    float offsets[2];
    float fractions[2];
    // Measured from the base line at u 0.5, v 0, the offsets are 0.3 * 2 / 120 = 0.005 and 0.3 /
    // 120 = 0.0025. Both calls get the same t, since the size of a section may differ along it.
    box[1]->FractionsToOffsets(0.8f, 0.3f, 0.6f, offsets);
    box[1]->OffsetsToFractions(offsets[0], offsets[1], 0.6f, fractions);
    EXPECT_NEAR(fractions[0], 0.8f, 1e-5f);
    EXPECT_NEAR(fractions[1], 0.3f, 1e-5f);
}

TEST_F(ThreeBoxes, TheFloorDistanceIsTheLastWallDistanceOfTheOffsetsFractions)
{
    // The same float, offsets in and beyond the section, along it and past
    // its ends.
    const float offsets[][2] = {{0.0f, 0.0f}, {0.004f, -0.002f}, {-0.01f, 0.006f}, {0.02f, 0.02f}};
    for (const auto& offset : offsets) {
        for (float t : {0.0f, 0.3f, 0.6f, 1.0f, 1.7f, -0.2f}) {
            float fractions[2];
            box[1]->OffsetsToFractions(offset[0], offset[1], t, fractions);
            float walls[4];
            box[1]->GetWallDistances(fractions[0], fractions[1], t, walls);
            // The comparison is exact, so FloorDistance must round as the two-step way does. For
            // the offset -0.002, v is -0.24 and the floor is about 1.24 away.
            EXPECT_EQ(box[1]->FloorDistance(offset[0], offset[1], t), walls[3])
                << offset[0] << ", " << offset[1] << " at " << t;
        }
    }
}

TEST_F(ThreeBoxes, ThePointAtOffsetsIsTheEvaluatedPointOfTheOffsetsFractions)
{
    // Inside the section and beyond each pair of walls: the same floats.
    const float offsets[][2] = {{0.0f, 0.0f}, {0.004f, -0.002f}, {-0.02f, 0.006f}, {0.003f, 0.02f}, {0.03f, -0.03f}};
    // Of these offsets, -0.02 across is 2.4 world units, which gives u -0.7. The pair 0.003, 0.02
    // stays between the sides at u 0.68 but lies past the floor at v 2.4, and the last pair is
    // outside both ways.
    for (const auto& offset : offsets) {
        for (float t : {0.0f, 0.3f, 1.0f, 1.4f}) {
            float fractions[2];
            box[1]->OffsetsToFractions(offset[0], offset[1], t, fractions);
            FcVector expected;
            box[1]->EvaluatePoint(fractions[0], fractions[1], t, expected);
            FcVector point;
            box[1]->PointAtOffsets(offset[0], offset[1], t, point);
            EXPECT_EQ(point, expected) << offset[0] << ", " << offset[1] << " at " << t;
        }
    }
}

TEST_F(ThreeBoxes, ClampLateralOffsetKeepsClearOfTheWalls)
{
    struct Case {
        const char* what;
        float margin, offset;
        bool changed;
        float result;
    };
    // The walls are 1 world unit either side of the base line, so a margin of 0.2 allows -0.8 to
    // 0.8. A margin of 1.5 puts the right limit at -0.5 and the left one at 0.5; they have
    // crossed, and the middle is taken.
    const Case cases[] = {
        {"beyond the right margin", 0.2f, 0.9f / 120.0f, true, 0.8f / 120.0f},
        {"beyond the left margin", 0.2f, -0.95f / 120.0f, true, -0.8f / 120.0f},
        {"within both", 0.2f, 0.3f / 120.0f, false, 0.3f / 120.0f},
        {"margins overlap: the middle, unchanged when there", 1.5f, 0.0f, false, 0.0f},
        {"margins overlap: moved to the middle", 1.5f, 0.6f / 120.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        float offsets[2] = {c.offset, 0.1f / 120.0f};
        EXPECT_EQ(box[0]->ClampLateralOffset(0.5f, offsets, c.margin), c.changed) << c.what;
        EXPECT_NEAR(offsets[0], c.result, 1e-7f) << c.what;
        // Only the offset across may move; the other one has to stay the very same float.
        EXPECT_EQ(offsets[1], 0.1f / 120.0f) << c.what;
    }
}

TEST_F(ThreeBoxes, PostLoadMeasuresTheBaseLineToTheNextSection)
{
    box[0]->PostLoad();
    // The base lines of box 0 and box 1 start 5 world units apart, and the length is kept in track
    // units.
    EXPECT_NEAR(box[0]->length, 5.0f / 120.0f, 1e-6f);

    // A section whose successor has no planes gets no length instead of a
    // read beyond the array.
    qcAISegment* bare = qcAISegment::Create();
    box[2]->p_next = bare;
    box[2]->PostLoad();
    EXPECT_EQ(box[2]->length, 0.0f);
    // The ring is closed again before the bare section goes, so box 2 is not left pointing at a
    // destroyed object.
    box[2]->p_next = box[0];
    bare->Destroy();
}

TEST(qcAISegment, ReflectedFieldsInFileOrderAndCloneCopiesEverything)
{
    std::string names;
    for (const FcFieldDescriptor* field = qcAISegment::GetStaticClass()->GetFields(); field != nullptr;
         field = field->GetNext()) {
        names += field->GetName();
        names += ' ';
    }
    // The order is part of what is tested, so adding or moving a reflected field means changing
    // this string. The length is not among the fields, as PostLoad works it out, and yet a clone
    // has to carry it.
    EXPECT_EQ(names, "planes base_line_start_x base_line_start_y start_z p_next p_prev flags ");

    qcAISegment* section = MakeBoxSection(0, 2, 0, 1, 0, 5);
    section->length = 0.25f;
    section->flags = 4;
    qcAISegment* copy = CastObject<qcAISegment>(section->Clone());
    ASSERT_NE(copy, nullptr);
    // The copy needs an array of its own, because both sections are destroyed below and a change
    // to one must not reach the other.
    EXPECT_NE(copy->planes.items, section->planes.items);
    EXPECT_EQ(copy->planes.count, 6u);
    EXPECT_EQ(copy->planes[3], section->planes[3]);
    EXPECT_EQ(copy->length, 0.25f);
    EXPECT_EQ(copy->flags, 4u);
    copy->Destroy();
    section->Destroy();
}

TEST(BlendPlanes, IsTheInverseOfTheFractionFormula)
{
    // The share s counts from the second plane: 0 gives b and 1 gives a.
    const FcPlane a = MakePlane({-1, 0, 0}, 2);  // x <= 2
    const FcPlane b = MakePlane({1, 0, 0}, 0);   // x >= 0
    for (float s : {0.0f, 0.25f, 0.5f, 1.0f}) {
        const FcPlane blended = BlendPlanes(a, b, s);
        // The blended plane holds the points whose fraction d_b / (d_b + d_a) is s.
        const FcVector p{2.0f * s, 5, -3};
        EXPECT_NEAR(blended.Distance(p), 0.0f, 1e-6f) << s;
    }
}

// The section index answers FindAISegmentAtDistance as the walk does, from
// every section, on the boundaries and either side of them (sections of no
// length among them, and sections of very different lengths, which the index
// searches cannot guess their way to); a ring whose starts do not ascend gets
// no index.
TEST(SectionIndex, FindsWhatTheWalkFinds)
{
    struct Layout {
        const char* name;
        void (*arrange)(FcArray<qcAISegment*>& sections);
    };
    const Layout layouts[] = {
        {"two sections of no length",
         [](FcArray<qcAISegment*>& sections) {
             // The 5th and 6th start where the 7th does.
             sections[5]->start_z = sections[6]->start_z;
             sections[4]->start_z = sections[6]->start_z;
         }},
        {"all but the last two crowded into the first",
         [](FcArray<qcAISegment*>& sections) {
             const float first = sections[0]->start_z;
             const float gap = sections[1]->start_z - first;
             // The starts still ascend, in steps of gap / count that stay short of the second
             // section's old start. The last two keep their places, which leaves one very long
             // section before them. Writing i + 2 < count avoids an unsigned subtraction that
             // could wrap.
             for (u32 i = 1; i + 2 < sections.count; ++i) {
                 sections[i]->start_z = first + gap * static_cast<float>(i) / static_cast<float>(sections.count);
             }
         }},
        {"the last ones crowded at the end of the lap",
         [](FcArray<qcAISegment*>& sections) {
             const float last = sections[sections.count - 1]->start_z;
             for (u32 i = 2; i + 1 < sections.count; ++i) {
                 // The nearer a section is to the last one, the less is taken off, so these starts
                 // ascend in steps of 0.001 up to the last.
                 sections[i]->start_z = last - 0.001f * static_cast<float>(sections.count - i);
             }
         }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        qcCommonTrack* track = MakeStraightTrack(4, 5);
        // The search takes no track argument and goes by the current track, so this one is made
        // current and the previous one is kept to be put back.
        qcCommonTrack* previous = qcCommonTrack::GetCurrent();
        qcCommonTrack::SetCurrent(track);
        FcArray<qcAISegment*> sections;
        for (qcTrackSegment* segment : track->segments) {
            for (qcAISegment* section : segment->ai_segments) {
                sections.Add(section);
            }
        }
        // The starts are moved before the index is built, as the index depends on their order.
        layout.arrange(sections);
        track->BuildSectionIndex();
        // A full count shows that this layout was accepted. With an empty index both searches
        // below would be walks, and the comparison would prove nothing.
        ASSERT_EQ(track->section_ring.count, sections.count);

        FcArray<float> distances;
        const float lap = track->ai_track_length;
        for (qcAISegment* section : sections) {
            const float z = section->start_z;
            // The floats right next to a boundary show which of the two sections each search gives
            // it to.
            for (float d : {z, std::nextafter(z, -1.0f), std::nextafter(z, 1.0f), z + 0.3f * TrackDistanceScale}) {
                distances.Add(d);
            }
        }
        // Distances at the ends of the lap and outside it are included, because the index has to
        // agree with the walk there too.
        for (float d : {0.0f, lap, std::nextafter(lap, 0.0f), std::nextafter(lap, 1.0f), -0.01f, lap * 3.0f}) {
            distances.Add(d);
        }
        for (qcAISegment* start : sections) {
            for (float d : distances) {
                qsAISegmentCursor indexed;
                const float t = FindAISegmentAtDistance(indexed, start, d);
                const u32 count = track->section_ring.count;
                // A count of 0 makes the search walk the ring. The entries themselves stay, so
                // setting the count back restores the index without a rebuild.
                track->section_ring.count = 0;
                qsAISegmentCursor walked;
                const float expected = FindAISegmentAtDistance(walked, start, d);
                track->section_ring.count = count;
                SCOPED_TRACE(testing::Message() << "from " << start->start_z << " to " << d);
                EXPECT_EQ(indexed.p_segment, walked.p_segment);
                // Comparing the bits tells 0 from -0 and would accept equal NaNs, which an
                // ordinary comparison of floats does not do.
                EXPECT_EQ(std::bit_cast<u32>(t), std::bit_cast<u32>(expected));
            }
        }

        // The 8th section now starts where the 4th does, behind the ones between them. Equal
        // neighbours are allowed, as the first layout shows, but a step back is not, and the index
        // stays empty.
        sections[7]->start_z = sections[3]->start_z;
        track->BuildSectionIndex();
        EXPECT_EQ(track->section_ring.count, 0u);

        // The previous track is restored before this one is destroyed, so the current track never
        // points at a destroyed object.
        qcCommonTrack::SetCurrent(previous);
        track->Destroy();
    }
}

namespace {

// GetSectionSize as the three corners measure it, each intersected alone.
void MeasureByCorners(const qcAISegment& section, const FcPlane& cross, float& width, float& height)
{
    const FcPlane* p = section.planes.items;
    FcVector corners[3];
    // The first two corners lie on the ceiling and their distance is the width; the first and
    // third lie on the u 0 side and their distance is the height. Where walls lean, the width
    // along the floor may differ. Keep the order of the planes in each call, since another order
    // can change the last bits.
    IntersectThreePlanes(cross, p[qcAISegment::kCeiling], p[qcAISegment::kSideU0], corners[0]);
    IntersectThreePlanes(cross, p[qcAISegment::kCeiling], p[qcAISegment::kSideU1], corners[1]);
    IntersectThreePlanes(cross, p[qcAISegment::kSideU0], p[qcAISegment::kFloor], corners[2]);
    width = (corners[1] - corners[0]).Length();
    height = (corners[2] - corners[0]).Length();
}

::testing::AssertionResult SizeIsTheCornersOnes(const qcAISegment& section, float t)
{
    // Both ways of measuring get the same cross plane, so a difference can only come from the
    // measuring itself.
    const FcPlane cross = section.CrossPlane(t);
    float width;
    float height;
    section.GetSectionSize(cross, width, height);
    float cornerWidth;
    float cornerHeight;
    MeasureByCorners(section, cross, cornerWidth, cornerHeight);
    if (std::bit_cast<u32>(width) == std::bit_cast<u32>(cornerWidth) &&
        std::bit_cast<u32>(height) == std::bit_cast<u32>(cornerHeight)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "at t " << t << ": " << width << " x " << height << ", the corners give "
                                         << cornerWidth << " x " << cornerHeight;
}

}  // namespace

TEST(SectionSize, ALoadedSectionMeasuresAsItsCornersDoAndFollowsItsPlanesWhenTheyChange)
{
    LoadedDemoTrack loaded;
    loaded.Load("oval");
    ASSERT_NE(loaded.Track(), nullptr) << loaded.Error();
    const qcCommonTrack& track = *loaded.Track();
    u32 measured = 0;
    for (const qcTrackSegment* segment : track.segments) {
        for (const qcAISegment* section : segment->ai_segments) {
            // Two of these lie outside 0..1, so the sizes must also agree for cross planes before
            // and behind the section.
            for (float t : {0.0f, 0.37f, 1.0f, -0.25f, 1.5f}) {
                ASSERT_TRUE(SizeIsTheCornersOnes(*section, t)) << "segment " << segment->index;
                measured += 1;
            }
        }
    }
    // Without this check a track that loaded with no sections would pass, since the loops would
    // never run.
    EXPECT_GT(measured, 100u);

    // Side planes changed after the load: the section measures the new ones.
    qcAISegment& section = *track.segments[0]->ai_segments[0];
    float before[2];
    section.GetSectionSize(section.CrossPlane(0.5f), before[0], before[1]);
    for (u32 side : {qcAISegment::kCeiling, qcAISegment::kSideU0, qcAISegment::kFloor, qcAISegment::kSideU1}) {
        const FcPlane kept = section.planes[side];
        // Moving the plane along its normal changes the width, the height or both. Sizes
        // remembered from the load and not refreshed would fail here.
        section.planes[side].d -= 0.75f;
        EXPECT_TRUE(SizeIsTheCornersOnes(section, 0.5f)) << "side " << side;
        float after[2];
        section.GetSectionSize(section.CrossPlane(0.5f), after[0], after[1]);
        EXPECT_TRUE(after[0] != before[0] || after[1] != before[1]) << "side " << side;
        // Each plane is put back so that the next one is tested alone. The check after the loop
        // shows that the section follows this change back as well.
        section.planes[side] = kept;
    }
    EXPECT_TRUE(SizeIsTheCornersOnes(section, 0.5f));
}

namespace {

// The plain formula of a point inside a section: the blended side planes met
// with the cross plane.
FcVector PlainPoint(const qcAISegment& section, float u, float v, float t)
{
    const FcPlane* p = section.planes.items;
    FcVector point;
    // BlendPlanes gives its second plane at 0, so the u 1 side and the floor are passed first.
    // That makes u 0 the first side and v 0 the ceiling, as in EvaluatePoint.
    IntersectThreePlanes(BlendPlanes(p[qcAISegment::kSideU1], p[qcAISegment::kSideU0], u), section.CrossPlane(t),
                         BlendPlanes(p[qcAISegment::kFloor], p[qcAISegment::kCeiling], v), point);
    return point;
}

::testing::AssertionResult SameFloats(const FcVector& a, const FcVector& b)
{
    // The bits are compared because == would take 0 and -0 as equal.
    if (std::bit_cast<u32>(a.x) == std::bit_cast<u32>(b.x) && std::bit_cast<u32>(a.y) == std::bit_cast<u32>(b.y) &&
        std::bit_cast<u32>(a.z) == std::bit_cast<u32>(b.z)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// EvaluatePoint at fractions inside, and PointAtOffsets at offsets whose
// fractions are inside, give the plain formula's floats; counts the points.
void ExpectPlainPointsInside(const qcAISegment& section, u32& count)
{
    const float offsets[][2] = {{0.0f, 0.0f}, {0.05f, 0.0f}, {-0.05f, 0.001f}, {0.002f, -0.001f}};
    for (float t : {0.0f, 0.37f, 0.81f, 1.0f}) {
        // Both 0 and 1 are among the fractions, so points lying on the walls themselves count as
        // inside.
        for (float u : {0.0f, 0.3f, 1.0f}) {
            for (float v : {0.0f, 0.45f, 1.0f}) {
                FcVector point;
                section.EvaluatePoint(u, v, t, point);
                EXPECT_TRUE(SameFloats(point, PlainPoint(section, u, v, t))) << u << ", " << v << " at " << t;
                count += 1;
            }
        }
        for (const auto& offset : offsets) {
            float fractions[2];
            section.OffsetsToFractions(offset[0], offset[1], t, fractions);
            // Offsets that fall outside are skipped, as the plain formula is claimed only for
            // points inside. Written as a negation, the test also skips NaN, for which each
            // comparison is false.
            if (!(fractions[0] >= 0.0f && fractions[0] <= 1.0f && fractions[1] >= 0.0f && fractions[1] <= 1.0f)) {
                continue;
            }
            FcVector point;
            section.PointAtOffsets(offset[0], offset[1], t, point);
            EXPECT_TRUE(SameFloats(point, PlainPoint(section, fractions[0], fractions[1], t)))
                << "offsets " << offset[0] << ", " << offset[1] << " at " << t;
            count += 1;
        }
    }
}

}  // namespace

TEST(SectionPoints, ALoadedSectionsPointsInsideAreThePlainFormulas)
{
    LoadedDemoTrack loaded;
    loaded.Load("oval");
    ASSERT_NE(loaded.Track(), nullptr) << loaded.Error();
    u32 count = 0;
    for (const qcTrackSegment* segment : loaded.Track()->segments) {
        for (const qcAISegment* section : segment->ai_segments) {
            SCOPED_TRACE(testing::Message() << "segment " << segment->index);
            ExpectPlainPointsInside(*section, count);
        }
    }
    // A section gives 36 points from the fractions and at most 16 from the offsets, so over 1000
    // points need at least 20 sections. This keeps a nearly empty track from passing.
    EXPECT_GT(count, 1000u);
}

// Walls that lean and a floor that slopes: the blended planes are not of unit
// length and are scaled to it, as the plain formula scales them.
TEST_F(ThreeBoxes, PointsInsideLeaningWallsAreThePlainFormulas)
{
    // Only the middle box is changed. Its u 1 side now leans with the height and drifts along z,
    // so the width is no longer the same everywhere, unlike in the plain boxes.
    box[1]->planes[qcAISegment::kSideU1] = MakePlane({-1.0f, 0.3f, 0.1f}, 2.0f);
    box[1]->planes[qcAISegment::kFloor] = MakePlane({0.1f, -1.0f, 0.05f}, 1.0f);
    u32 count = 0;
    ExpectPlainPointsInside(*box[1], count);
    // The fractions alone give 4 * 3 * 3 = 36 points, so this holds even if each offset falls
    // outside the changed walls.
    EXPECT_GT(count, 30u);
}
