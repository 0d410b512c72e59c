#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/ai/TrackDistanceScale.h"

#include "TrackTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three boxes x 0..2, y 0..1 end to end along z (0..5, 5..10, 10..15), in a
// ring, with the base line at u 0.5, v 0 and start_z in track units.
class ThreeBoxes : public ::testing::Test {
protected:
    ThreeBoxes() : m_lap(15.0f / 120.0f)
    {
        for (int i = 0; i < 3; ++i) {
            box[i] = MakeBoxSection(0, 2, 0, 1, 5.0f * i, 5.0f * (i + 1));
            box[i]->base_line_start_x = 0.5f;
            box[i]->base_line_start_y = 0.0f;
            box[i]->start_z = 5.0f * i / 120.0f;
        }
        LinkRing(box, 3);
    }
    ~ThreeBoxes() override
    {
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
    for (qcAISegment* start : {box[0], box[2]}) {
        qsAISegmentCursor cursor;
        cursor.p_segment = start;
        float offsets[2];
        float t;
        cursor.Update({1.5f, 0.25f, 7.0f}, offsets, t);
        EXPECT_EQ(cursor.p_segment, box[1]);
        EXPECT_NEAR(t, 0.4f, 1e-6f);
        EXPECT_NEAR(offsets[0], 0.25f * 2.0f / 120.0f, 1e-7f);
        EXPECT_NEAR(offsets[1], 0.25f / 120.0f, 1e-7f);
    }
}

TEST_F(ThreeBoxes, APointOnAnEndPlaneBelongsToTheNextSection)
{
    qcAISegment* section = nullptr;
    EXPECT_EQ(LocateInAISegments({1, 0.5f, 5}, section, box[0]), 0.0f);
    EXPECT_EQ(section, box[1]);
    EXPECT_EQ(LocateInAISegments({1, 0.5f, 5}, section, box[2]), 0.0f);
    EXPECT_EQ(section, box[1]);
}

TEST_F(ThreeBoxes, UpdateTrackCursorSetsTheLapDistanceAndSkipsAnEmptyCursor)
{
    qsAISegmentCursor cursor;
    UpdateTrackCursor(cursor, {1, 0.5f, 7});
    EXPECT_EQ(cursor.p_segment, nullptr);
    EXPECT_EQ(cursor.lap_distance, 0.0f);

    cursor.p_segment = box[0];
    UpdateTrackCursor(cursor, {1, 0.5f, 7});
    EXPECT_EQ(cursor.p_segment, box[1]);
    EXPECT_NEAR(cursor.lap_distance, 7.0f / 120.0f, 1e-6f);
    EXPECT_NEAR(cursor.t, 0.4f, 1e-6f);
}

TEST_F(ThreeBoxes, TheSectionThatCrossesTheStartLineRunsToTheLapLength)
{
    // The last box's successor starts at 0, so its end is the lap length.
    EXPECT_FLOAT_EQ(SectionEndDistance(*box[2]), 15.0f / 120.0f);
    EXPECT_FLOAT_EQ(LapDistanceInSection(*box[2], 1.0f), 15.0f / 120.0f);
    EXPECT_FLOAT_EQ(SectionEndDistance(*box[0]), 5.0f / 120.0f);
}

TEST_F(ThreeBoxes, DistancesGiveSectionsAndWorldPoints)
{
    qsAISegmentCursor cursor;
    EXPECT_NEAR(FindAISegmentAtDistance(cursor, box[2], 7.0f / 120.0f), 0.4f, 1e-5f);
    EXPECT_EQ(cursor.p_segment, box[1]);
    EXPECT_NEAR(FindAISegmentAtDistance(cursor, box[0], 14.0f / 120.0f), 0.8f, 1e-5f);
    EXPECT_EQ(cursor.p_segment, box[2]);

    // Offsets (0.5 world across, 0.25 world up) from the base line (u 0.5, v 0).
    const float offsets[2] = {0.5f / 120.0f, 0.25f / 120.0f};
    FcVector point;
    cursor.p_segment = box[0];
    PointAtTrackDistance(cursor, 12.0f / 120.0f, offsets, point);
    EXPECT_EQ(cursor.p_segment, box[2]);
    ExpectNearVector(point, {1.5f, 0.25f, 12.0f});
}

TEST_F(ThreeBoxes, DistancesOutsideTheLapEndTheWalkInsteadOfLoopingForEver)
{
    qsAISegmentCursor cursor;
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

    for (float z : {-1.0f, 20.0f}) {
        cursor.p_segment = box[0];
        EXPECT_EQ(FindNearestAISegment({1, 0.5f, z}, cursor), 0.0f);
        EXPECT_EQ(cursor.p_segment, nullptr) << z;
    }
}

TEST_F(ThreeBoxes, WallDistancesOffsetsAndTheirInverse)
{
    float walls[4];
    box[0]->GetWallDistances(0.25f, 0.75f, 0.3f, walls);
    EXPECT_FLOAT_EQ(walls[0], 0.5f);
    EXPECT_FLOAT_EQ(walls[1], 1.5f);
    EXPECT_FLOAT_EQ(walls[2], 0.75f);
    EXPECT_FLOAT_EQ(walls[3], 0.25f);

    float offsets[2];
    float fractions[2];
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
            EXPECT_EQ(box[1]->FloorDistance(offset[0], offset[1], t), walls[3])
                << offset[0] << ", " << offset[1] << " at " << t;
        }
    }
}

TEST_F(ThreeBoxes, ThePointAtOffsetsIsTheEvaluatedPointOfTheOffsetsFractions)
{
    // Inside the section and beyond each pair of walls: the same floats.
    const float offsets[][2] = {{0.0f, 0.0f}, {0.004f, -0.002f}, {-0.02f, 0.006f}, {0.003f, 0.02f}, {0.03f, -0.03f}};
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
        EXPECT_EQ(offsets[1], 0.1f / 120.0f) << c.what;
    }
}

TEST_F(ThreeBoxes, PostLoadMeasuresTheBaseLineToTheNextSection)
{
    box[0]->PostLoad();
    EXPECT_NEAR(box[0]->length, 5.0f / 120.0f, 1e-6f);

    // A section whose successor has no planes gets no length instead of a
    // read beyond the array.
    qcAISegment* bare = qcAISegment::Create();
    box[2]->p_next = bare;
    box[2]->PostLoad();
    EXPECT_EQ(box[2]->length, 0.0f);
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
    EXPECT_EQ(names, "planes base_line_start_x base_line_start_y start_z p_next p_prev flags ");

    qcAISegment* section = MakeBoxSection(0, 2, 0, 1, 0, 5);
    section->length = 0.25f;
    section->flags = 4;
    qcAISegment* copy = CastObject<qcAISegment>(section->Clone());
    ASSERT_NE(copy, nullptr);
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
    const FcPlane a = MakePlane({-1, 0, 0}, 2);  // x <= 2
    const FcPlane b = MakePlane({1, 0, 0}, 0);   // x >= 0
    for (float s : {0.0f, 0.25f, 0.5f, 1.0f}) {
        const FcPlane blended = BlendPlanes(a, b, s);
        // The blended plane holds the points whose fraction d_b / (d_b + d_a) is s.
        const FcVector p{2.0f * s, 5, -3};
        EXPECT_NEAR(blended.Distance(p), 0.0f, 1e-6f) << s;
    }
}
