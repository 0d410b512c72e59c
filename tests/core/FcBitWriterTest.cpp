/*
 * Checks the packed bytes directly and through FcBitReader: bit order, the capacity, which is
 * given in bits, and counts wider than the value.
 */
#include "core/files/FcBitWriter.h"

#include "core/files/FcBitReader.h"

#include <gtest/gtest.h>

TEST(FcBitWriter, PacksLowestBitFirstIntoLowBitsOfEachByte)
{
    u8 data[4] = {};
    FcBitWriter writer(data, 32);
    writer.WriteBits(5, 3);
    writer.WriteBits(1, 1);
    // 5 fills bits 0 to 2 and the 1 goes to bit 3: 0x05 + 0x08 = 0x0D.
    EXPECT_EQ(data[0], 0x0D);
    EXPECT_EQ(writer.GetBitCount(), 4u);

    // A value across a byte boundary.
    writer.WriteBits(0x1FF, 9);
    // Four of the nine ones fill the top of byte 0; the other five start byte 1 as 0x1F.
    EXPECT_EQ(data[0], 0xFD);
    EXPECT_EQ(data[1], 0x1F);
    EXPECT_EQ(writer.GetBitCount(), 13u);

    FcBitReader reader(data, sizeof data);
    EXPECT_EQ(reader.ReadBits(4), 13u);
    EXPECT_EQ(reader.ReadBits(9), 0x1FFu);
    EXPECT_EQ(reader.ReadBits(0), 0u);
    EXPECT_FALSE(reader.HasFailed());
}

TEST(FcBitWriter, SetsAndClearsOnlyItsOwnBitsAndDropsBitsBeyondTheCapacity)
{
    u8 data[2] = {0xFF, 0xA5};
    FcBitWriter writer(data, 8);
    writer.WriteBits(0, 2);
    writer.WriteBits(0x3F, 6);
    EXPECT_EQ(data[0], 0xFC);
    writer.WriteBits(0, 5); // beyond the capacity
    EXPECT_EQ(writer.GetBitCount(), 8u);
    EXPECT_EQ(data[1], 0xA5);
}

TEST(FcBitWriter, CountsBeyond32BitsWriteZerosAndReadBack)
{
    u8 data[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    FcBitWriter writer(data, 64);
    // Starting from all ones shows that bits 32 to 39 are really written as zeros, not skipped.
    writer.WriteBits(0xFFFFFFFFu, 40);
    EXPECT_EQ(writer.GetBitCount(), 40u);
    EXPECT_EQ(data[3], 0xFF);
    EXPECT_EQ(data[4], 0x00);
    FcBitReader reader(data, sizeof data);
    EXPECT_EQ(reader.ReadBits(40), 0xFFFFFFFFu);
    EXPECT_EQ(reader.GetPosition(), 40u);
}
