/*
 * Pins what the bit reader does at the end of its data: missing bits read as zero, the reader
 * reports failure, and the position still counts the bits asked for.
 */
#include "core/files/FcBitReader.h"

#include <gtest/gtest.h>

TEST(FcBitReader, BitsBeyondTheDataReadAsZerosAndFailTheReader)
{
    const u8 data[1] = {0xFF};
    FcBitReader reader(data, sizeof data);
    EXPECT_EQ(reader.ReadBits(6), 0x3Fu);
    EXPECT_FALSE(reader.HasFailed());
    // Two real bits, then two beyond the byte.
    EXPECT_EQ(reader.ReadBits(4), 0x3u);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(reader.GetPosition(), 10u);
    EXPECT_EQ(reader.ReadBits(32), 0u);
}

TEST(FcBitReader, ReadingExactlyToTheEndIsFine)
{
    const u8 data[2] = {0x34, 0x12};
    FcBitReader reader(data, sizeof data);
    EXPECT_EQ(reader.ReadBits(16), 0x1234u);
    EXPECT_FALSE(reader.HasFailed());

    // Huge skips stay bounded and fail.
    FcBitReader skipper(data, sizeof data);
    // Only 16 bits are real, so the value stays 0x1234 while the position lands on the u32 maximum
    // without wrapping.
    EXPECT_EQ(skipper.ReadBits(0xFFFFFFFFu), 0x1234u);
    EXPECT_TRUE(skipper.HasFailed());
    EXPECT_EQ(skipper.GetPosition(), 0xFFFFFFFFu);

    FcBitReader empty(nullptr, 100);
    EXPECT_EQ(empty.ReadBits(8), 0u);
    EXPECT_TRUE(empty.HasFailed());
}
