/*
 * Tests the allocator behind string headers and character buffers. Buffers of 1 to 64 bytes come
 * from sixteen pools in steps of 4 bytes; larger ones, and those whose pool is missing, come from
 * the heap. A pool set has no character pools before Create or after Destroy, and a buffer is
 * freed with the size it was asked for.
 */
#include "core/memory/FcHeap.h"
#include "core/memory/FcStringPools.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FcStringPools, BufferSizesChooseTheirPool)
{
    struct Case {
        u32 bytes;
        u32 pool;
    };
    // The index is (bytes - 1) / 4: 5 gives 1, 33 gives 8, 64 gives 15. Sizes 0 and 65 have no
    // pool and answer the pool count.
    const Case cases[] = {{1, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {33, 8}, {63, 15}, {64, 15},
                          {65, FcStringPools::kCharacterPoolCount}, {0, FcStringPools::kCharacterPoolCount}};
    for (const Case& c : cases) {
        EXPECT_EQ(FcStringPools::GetPoolIndexOf(c.bytes), c.pool) << c.bytes;
    }
}

TEST(FcStringPools, SixteenCharacterPoolsAndAHeaderPool)
{
    FcStringPools pools;
    EXPECT_EQ(pools.GetCharacterPool(0), nullptr); // not until Create
    pools.Create();
    for (u32 i = 0; i < FcStringPools::kCharacterPoolCount; ++i) {
        FcPool* pool = pools.GetCharacterPool(i);
        ASSERT_NE(pool, nullptr);
        const u32 size = 4 * (i + 1);
        // Items are at least pointer-sized: with 8-byte pointers pool 0 holds 8-byte items, not
        // 4-byte ones.
        EXPECT_EQ(pool->GetItemSize(), size < sizeof(void*) ? u32(sizeof(void*)) : size);
        EXPECT_EQ(pool->GetItemsPerChunk(), 0u);
    }
    EXPECT_EQ(pools.GetCharacterPool(16), nullptr);
    EXPECT_EQ(pools.GetHeaderPool().GetItemSize(), FcStringPools::kHeaderSize);

    void* header = pools.AllocateHeader();
    void* buffer = pools.AllocateBuffer(64);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(pools.GetHeaderPool().Contains(header));
    EXPECT_TRUE(pools.GetCharacterPool(15)->Contains(buffer));
    std::memset(buffer, 'x', 64);

    void* large = pools.AllocateBuffer(65);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(FcHeap::Instance().GetLastAllocationSize(), 65u);
    std::memset(large, 'y', 65);

    pools.FreeBuffer(large, 65);
    pools.FreeBuffer(buffer, 64);
    pools.FreeHeader(header);
    // The buffer freed last is the next one handed out.
    EXPECT_EQ(pools.AllocateBuffer(64), buffer);
    pools.FreeBuffer(buffer, 64);
    pools.Destroy();
    EXPECT_EQ(pools.GetCharacterPool(0), nullptr);
}

TEST(FcStringPools, APoolThatCouldNotBeMadeLeavesItsSizesToTheHeap)
{
    FcStringPools pools;
    FcHeap::Instance().FailAllocations(3); // the third character pool
    pools.Create();
    FcHeap::Instance().FailAllocations(0);
    // Pools 1 and 3 show that one failure does not stop Create from making the others.
    EXPECT_NE(pools.GetCharacterPool(1), nullptr);
    EXPECT_EQ(pools.GetCharacterPool(2), nullptr);
    EXPECT_NE(pools.GetCharacterPool(3), nullptr);

    // 9 to 12 bytes: from the heap and back to it (the sanitizers check).
    void* buffer = pools.AllocateBuffer(10);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(FcHeap::Instance().GetLastAllocationSize(), 10u);
    pools.FreeBuffer(buffer, 10);
}

TEST(FcStringPools, TheProcessAllocatorIsReady)
{
    FcStringPools& pools = FcStringPools::Instance();
    EXPECT_EQ(&pools, &FcStringPools::Instance());
    for (u32 i = 0; i < FcStringPools::kCharacterPoolCount; ++i) {
        EXPECT_NE(pools.GetCharacterPool(i), nullptr);
    }
}
