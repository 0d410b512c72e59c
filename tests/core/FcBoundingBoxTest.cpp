/*
 * Checks how a box's corners and its valid flag move together or apart. Set takes six corner
 * values and judges them, Clear and assignment from an invalid box touch the flag, and the archive
 * form carries both. Corners therefore stay readable while the flag is down, and callers must look
 * at valid first.
 */
#include "core/maths/FcBoundingBox.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

TEST(FcBoundingBox, SetRejectsAMinimumAboveItsMaximumAndKeepsTheOldCorners)
{
    FcBoundingBox box;
    box.Set(-1, -2, -3, 1, 2, 3);
    EXPECT_TRUE(box.valid);

    box.Set(1, 0, 0, 0, 1, 1);  // xmin > xmax
    EXPECT_FALSE(box.valid);
    EXPECT_EQ(box.xmin, -1);
    EXPECT_EQ(box.zmax, 3);

    box.Set(1, 1, 1, 1, 1, 1);  // zero size is valid
    EXPECT_TRUE(box.valid);
    EXPECT_EQ(box.xmin, 1);
    EXPECT_EQ(box.zmax, 1);

    // Clear lowers the flag and leaves the corner behind it, so ymax still reads 1 from the last
    // Set.
    box.Clear();
    EXPECT_FALSE(box.valid);
    EXPECT_EQ(box.ymax, 1);
}

TEST(FcBoundingBox, AssigningFromAnInvalidBoxCopiesOnlyTheFlag)
{
    FcBoundingBox target;
    target.Set(0, 0, 0, 5, 5, 5);
    FcBoundingBox invalid;
    invalid.Set(-9, -9, -9, 9, 9, 9);
    invalid.Clear();
    // The source still holds corners of 9 under its lowered flag, so an xmax of 5 afterwards shows
    // they were not copied.
    target = invalid;
    EXPECT_FALSE(target.valid);
    EXPECT_EQ(target.xmax, 5);

    FcBoundingBox valid;
    valid.Set(-9, -9, -9, 9, 9, 9);
    target = valid;
    EXPECT_TRUE(target.valid);
    EXPECT_EQ(target.xmax, 9);
}

TEST(FcBoundingBox, ArchiveFormWritesEachAxisMinimumThenMaximum)
{
    FcBoundingBox box;
    box.Set(1, 2, 3, 4, 5, 6);
    const auto trip = RoundTripThroughMemory(box);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcBoundingBox; Float32 1; Float32 4; Float32 2; Float32 5; Float32 3; Float32 6; "
              "Bool true; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcBoundingBox; FieldName xmin; Float32 1; FieldName xmax; Float32 4; "
              "FieldName ymin; Float32 2; FieldName ymax; Float32 5; FieldName zmin; Float32 3; "
              "FieldName zmax; Float32 6; FieldName valid; Bool true; EndBlock");
    EXPECT_EQ(trip.result, box);

    FcBoundingBox kept = box;
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcBoundingBox"), "BeginBlock FcBoundingBox (absent)");
    EXPECT_EQ(kept, box);
}
