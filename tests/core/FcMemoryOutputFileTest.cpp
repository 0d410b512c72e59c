/*
 * Checks a file that grows in memory: writes go in at the position, overwrite what is there and
 * extend the size only when they pass it. The room is what has been allocated, the size what has
 * been written; a write that cannot get room changes neither of them, nor the position.
 */
#include "core/files/FcMemoryOutputFile.h"

#include "core/memory/FcHeap.h"
#include "core/string/FcString.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FcMemoryOutputFile, SizeIsTheHighestPositionAndSeekStopsThere)
{
    FcMemoryOutputFile file;
    EXPECT_EQ(file.GetRoom(), 4000u);
    EXPECT_TRUE(file.GetName().IsEmpty());
    const u8 ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(file.Write(ten, 10));
    ASSERT_TRUE(file.Seek(4));
    const u8 two[2] = {0xA0, 0xA1};
    // Bytes 4 and 5 are replaced, so the position moves to 6 while the size stays 10.
    ASSERT_TRUE(file.Write(two, 2));
    EXPECT_EQ(file.GetSize(), 10u);
    EXPECT_EQ(file.Tell(), 6u);
    EXPECT_FALSE(file.IsEnd());
    EXPECT_EQ(std::vector<u8>(file.GetData(), file.GetData() + 10),
              (std::vector<u8>{0, 1, 2, 3, 0xA0, 0xA1, 6, 7, 8, 9}));

    EXPECT_TRUE(file.Seek(20));
    EXPECT_EQ(file.Tell(), 10u);
    EXPECT_TRUE(file.IsEnd());
}

TEST(FcMemoryOutputFile, GrowsByTheWriteAndSlackAndResetsToTheInitialRoom)
{
    FcMemoryOutputFile file;
    std::vector<u8> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<u8>(i * 7);
    }
    ASSERT_TRUE(file.Write(bytes.data(), 5000));
    // The whole write is added to the old room, not just the 1000 bytes lacking, and 4096 of slack
    // on top: 13096.
    EXPECT_EQ(file.GetRoom(), 4000u + 5000u + 4096u);
    EXPECT_EQ(file.GetSize(), 5000u);
    EXPECT_EQ(std::vector<u8>(file.GetData(), file.GetData() + 5000), bytes);

    // Fills the room exactly: no growth.
    const std::vector<u8> rest(8096, 0x5A);
    ASSERT_TRUE(file.Write(rest.data(), 8096));
    EXPECT_EQ(file.GetRoom(), 13096u);

    file.Reset();
    EXPECT_EQ(file.GetRoom(), 4000u);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.Tell(), 0u);
}

TEST(FcMemoryOutputFile, WriteThatCannotGrowFailsAndChangesNothing)
{
    FcMemoryOutputFile file;
    const u8 byte = 1;
    ASSERT_TRUE(file.Write(&byte, 1));
    // The buffer has only 5000 bytes, so the last write below, which claims 0xFFFFFFFF, must be
    // refused before any copying; 1 + 0xFFFFFFFF wraps to 0 in 32 bits.
    std::vector<u8> big(5000, 2);
    // Neither a doubled block nor just the room asked for can be had.
    FcHeap::Instance().FailAllocations(1, 2);
    EXPECT_FALSE(file.Write(big.data(), 5000));
    // Lifted before the checks, since the heap is shared by the whole program.
    FcHeap::Instance().FailAllocations(0);
    EXPECT_EQ(file.GetSize(), 1u);
    EXPECT_EQ(file.Tell(), 1u);
    EXPECT_EQ(file.GetRoom(), 4000u);
    EXPECT_EQ(file.GetData()[0], 1);

    // No room can pass the 32-bit sizes.
    EXPECT_FALSE(file.Write(big.data(), 0xFFFFFFFFu));
    EXPECT_EQ(file.GetSize(), 1u);
}
