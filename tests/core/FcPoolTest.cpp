#include "core/memory/FcChunkRegistry.h"
#include "core/memory/FcHeap.h"
#include "core/memory/FcPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Allocates items until one lands in a second chunk; returns how many the
// first chunk gave.
u32 ItemsInFirstChunk(FcPool& pool, std::vector<void*>& items)
{
    for (;;) {
        void* item = pool.Allocate();
        if (!item || pool.GetChunkCount() > 1) {
            pool.Free(item);
            return static_cast<u32>(items.size());
        }
        items.push_back(item);
    }
}

} // namespace

TEST(FcPool, ItemSizesAndDefaultItemsPerChunk)
{
    // Sizes and items per 1 KB chunk: 1020 bytes of room divided by the
    // item size. Items hold a pointer when free, so on a 64-bit host the
    // smallest item is 8 bytes rather than 4.
    struct Case {
        u32 asked;
        u32 itemSize;
        u32 perChunk;
    };
    const Case cases[] = {
        {sizeof(void*) == 4 ? 4u : 8u, sizeof(void*) == 4 ? 4u : 8u, sizeof(void*) == 4 ? 255u : 127u},
        {5, 8, 127},  {12, 12, 85}, {16, 16, 63}, {20, 20, 51}, {24, 24, 42}, {28, 28, 36}, {32, 32, 31},
        {33, 36, 28}, {40, 40, 25}, {44, 44, 23}, {48, 48, 21}, {52, 52, 19}, {56, 56, 18}, {60, 60, 17},
        {64, 64, 15},
    };
    for (const Case& c : cases) {
        FcPool pool(c.asked);
        EXPECT_EQ(pool.GetItemSize(), c.itemSize) << c.asked;
        std::vector<void*> items;
        EXPECT_EQ(ItemsInFirstChunk(pool, items), c.perChunk) << c.asked;
        EXPECT_EQ(FcChunkRegistry::GetHeader(pool.GetChunk(0)), 0u);
        // Items lie back to back from the chunk's data start.
        for (u32 k = 0; k < items.size(); ++k) {
            EXPECT_EQ(items[k], static_cast<u8*>(pool.GetChunk(0)) + k * c.itemSize);
        }
    }
    EXPECT_EQ(FcPool(1).GetItemSize(), u32(sizeof(void*)));
    EXPECT_EQ(FcPool(0).GetItemSize(), u32(sizeof(void*)));
    EXPECT_EQ(FcPool(12, 0, 8).GetItemSize(), 16u);
    EXPECT_EQ(FcPool(12, 0, 16).GetItemSize(), 16u);
}

TEST(FcPool, TwelveByteItemsTakeASecondChunkOnThe86th)
{
    FcPool pool(12);
    std::vector<void*> items;
    for (u32 i = 0; i < 85; ++i) {
        items.push_back(pool.Allocate());
    }
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    void* second = pool.Allocate();
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    EXPECT_EQ(second, pool.GetChunk(1));
    std::memset(second, 0x11, 12);
    for (void* item : items) {
        EXPECT_TRUE(pool.Contains(item));
        std::memset(item, 0x22, 12);
    }
}

TEST(FcPool, ReleasedItemsComeBackLastInFirstOut)
{
    FcPool pool(24);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    pool.Free(a);
    pool.Free(c);
    pool.Free(nullptr);
    EXPECT_EQ(pool.Allocate(), c);
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_NE(pool.Allocate(), b);
}

TEST(FcPool, ItemsPerChunkChooseTheChunkClass)
{
    struct Case {
        u32 itemSize;
        u32 perChunk;
        u32 chunkClass;
    };
    const Case cases[] = {
        {100, 10, 0},   // 1000 bytes
        {100, 50, 3},   // 5000 bytes: 8 KB
        {8, 65535, 9},  // 524280 bytes: 512 KB
        {2000, 0, 1},   // one large item per default chunk
        {600000, 0, FcChunkRegistry::kOversized},
    };
    for (const Case& c : cases) {
        FcPool pool(c.itemSize, c.perChunk);
        void* first = pool.Allocate();
        ASSERT_NE(first, nullptr) << c.itemSize;
        EXPECT_EQ(FcChunkRegistry::GetHeader(pool.GetChunk(0)), c.chunkClass) << c.itemSize;
        const u32 perChunk = c.perChunk ? c.perChunk : 1;
        for (u32 i = 1; i < perChunk; ++i) {
            pool.Allocate();
        }
        EXPECT_EQ(pool.GetChunkCount(), 1u) << c.itemSize;
        void* next = pool.Allocate();
        EXPECT_EQ(pool.GetChunkCount(), 2u) << c.itemSize;
        std::memset(first, 0x33, c.itemSize);
        std::memset(next, 0x33, c.itemSize);
    }
}

TEST(FcPool, DestroyedPoolsGiveTheirChunksToTheNextPool)
{
    FcChunkRegistry& registry = FcChunkRegistry::Instance();
    void* chunk = nullptr;
    {
        FcPool first(64, 100); // 6400 bytes: class 3
        first.Allocate();
        chunk = first.GetChunk(0);
        EXPECT_EQ(FcChunkRegistry::GetHeader(chunk), 3u);
    }
    EXPECT_GE(registry.GetFreeCount(3), 1u);
    const u64 allocations = FcHeap::Instance().GetAllocationCount();
    FcPool second(32, 200); // also class 3
    EXPECT_EQ(second.Allocate(), chunk);
    // Only the pool's chunk list came from the heap.
    EXPECT_EQ(FcHeap::Instance().GetAllocationCount(), allocations + 1);
}

TEST(FcPool, ManyChunksStayListed)
{
    FcPool pool(512, 1); // one item per chunk
    std::set<void*> chunks;
    for (u32 i = 0; i < 40; ++i) {
        void* item = pool.Allocate();
        ASSERT_NE(item, nullptr);
        chunks.insert(item);
    }
    EXPECT_EQ(pool.GetChunkCount(), 40u);
    EXPECT_EQ(chunks.size(), 40u);
    for (u32 i = 0; i < 40; ++i) {
        EXPECT_EQ(chunks.count(pool.GetChunk(i)), 1u);
    }
}

TEST(FcPool, NoRoomForAChunkGivesNull)
{
    FcChunkRegistry& registry = FcChunkRegistry::Instance();
    FcHeap& heap = FcHeap::Instance();
    FcPool pool(16);

    // No chunk.
    registry.FreeAll();
    heap.FailAllocations(1);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 0u);

    // A chunk but no room to list it: the chunk is kept by the registry.
    heap.FailAllocations(2);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    EXPECT_EQ(registry.GetFreeCount(0), 1u);

    // Room again: the kept chunk serves.
    void* item = pool.Allocate();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(registry.GetFreeCount(0), 0u);

    // An item size beyond any chunk.
    FcPool huge(0xFFFFFF00u, 2);
    EXPECT_EQ(huge.Allocate(), nullptr);
}
