/*
 * Checks the corners a box derives from its centre, axes and extents, then its archive form. A
 * corner is the centre plus or minus each axis times its extent, and callers can rely on the order
 * of the signs. The archive part needs all five vectors distinct, so that a swapped pair shows.
 */
#include "core/maths/FcBox.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

TEST(FcBox, CornersRunInTheFixedSignOrder)
{
    FcBox box;
    // Centre and axes keep their defaults here, which give an unrotated box about the origin.
    box.extents = {1, 2, 3};
    FcVector corners[8];
    box.GetCorners(corners);
    const FcVector expected[8] = {{-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3},
                                  {-1, -2, 3},  {1, -2, 3},  {1, 2, 3},  {-1, 2, 3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i], expected[i]) << i;
    }

    // Oriented and moved: the axes carry the extents.
    box.centre = {10, 0, 0};
    box.x_axis = {0, 1, 0};
    box.y_axis = {-1, 0, 0};
    box.GetCorners(corners);
    // Corner 1 has the signs +, -, -: (10, 0, 0) + 1·(0, 1, 0) - 2·(-1, 0, 0) - 3·(0, 0, 1) = (12,
    // 1, -3).
    EXPECT_EQ(corners[1], (FcVector{12, 1, -3}));
}

TEST(FcBox, ArchiveFormsHoldFiveVectors)
{
    const FcBox box{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {4, 5, 6}};
    const auto trip = RoundTripThroughMemory(box);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcBox; "
              "BeginBlock FcVector; Float32 1; Float32 2; Float32 3; EndBlock; "
              "BeginBlock FcVector; Float32 0; Float32 1; Float32 0; EndBlock; "
              "BeginBlock FcVector; Float32 -1; Float32 0; Float32 0; EndBlock; "
              "BeginBlock FcVector; Float32 0; Float32 0; Float32 1; EndBlock; "
              "BeginBlock FcVector; Float32 4; Float32 5; Float32 6; EndBlock; EndBlock");
    const std::string vector = "BeginBlock FcVector; FieldName x; Float32 %; FieldName y; Float32 %; "
                               "FieldName z; Float32 %; EndBlock";
    std::string expected = "BeginBlock FcBox; ";
    const char* names[] = {"centre", "x_axis", "y_axis", "z_axis", "extents"};
    const char* values[][3] = {{"1", "2", "3"}, {"0", "1", "0"}, {"-1", "0", "0"}, {"0", "0", "1"}, {"4", "5", "6"}};
    for (int i = 0; i < 5; ++i) {
        std::string v = vector;
        for (const char* value : values[i]) {
            // Each replacement uses up the first % left, so the three values land in x, y and z in
            // turn.
            v.replace(v.find('%'), 1, value);
        }
        expected += std::string("FieldName ") + names[i] + "; " + v + "; ";
    }
    expected += "EndBlock";
    EXPECT_EQ(trip.readCalls, expected);
    EXPECT_EQ(trip.result, box);

    FcBox kept = box;
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcBox"), "BeginBlock FcBox (absent)");
    EXPECT_EQ(kept, box);
}
