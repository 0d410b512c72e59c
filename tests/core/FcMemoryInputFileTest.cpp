/*
 * Checks a read-only file over bytes in memory: reads advance a position, a seek beyond the end
 * stops at the size, and a read that does not fit copies nothing and leaves the position where it
 * was. Null data makes an empty file whatever size is given.
 */
#include "core/files/FcMemoryInputFile.h"

#include "core/string/FcString.h"
#include "core/time/FsFileTime.h"

#include <gtest/gtest.h>

TEST(FcMemoryInputFile, ReadsAndSeeksWithinItsBytes)
{
    const u8 bytes[6] = {1, 2, 3, 4, 5, 6};
    FcMemoryInputFile file(bytes, sizeof bytes);
    EXPECT_EQ(file.GetSize(), 6u);
    EXPECT_TRUE(file.GetName().IsEmpty());

    u8 out[4] = {};
    ASSERT_TRUE(file.Read(out, 4));
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(file.Tell(), 4u);
    EXPECT_FALSE(file.IsEnd());

    EXPECT_TRUE(file.Seek(100));
    EXPECT_EQ(file.Tell(), 6u);
    EXPECT_TRUE(file.IsEnd());
    EXPECT_TRUE(file.Seek(5));
    ASSERT_TRUE(file.Read(out, 1));
    EXPECT_EQ(out[0], 6);
    // At the end, a read of zero bytes still succeeds.
    EXPECT_TRUE(file.Read(out, 0));
}

TEST(FcMemoryInputFile, ReadPastTheEndCopiesNothingAndKeepsThePosition)
{
    const u8 bytes[4] = {9, 8, 7, 6};
    FcMemoryInputFile file(bytes, sizeof bytes);
    ASSERT_TRUE(file.Seek(2));
    u8 out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // Position 2 leaves two bytes, so 3 do not fit. For the huge size after it, 2 + 0xFFFFFFFF is
    // 1 in 32 bits, which would pass a plain check against 4.
    EXPECT_FALSE(file.Read(out, 3));
    // A size that would wrap the position round must fail the same way.
    EXPECT_FALSE(file.Read(out, 0xFFFFFFFFu));
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(file.Tell(), 2u);
}

TEST(FcMemoryInputFile, LeavesTheTimeRecordAlone)
{
    FcMemoryInputFile file(nullptr, 10);
    EXPECT_EQ(file.GetSize(), 0u);
    FsFileTime time;
    time.year = 2002;
    file.GetTime(time);
    EXPECT_EQ(time.year, 2002);
}
