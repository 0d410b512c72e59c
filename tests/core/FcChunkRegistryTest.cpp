#include "core/memory/FcChunkRegistry.h"
#include "core/memory/FcHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// The registry is the program's one: every test starts and ends with no
// chunks kept, whatever ran before it.
class FcChunkRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { FcChunkRegistry::Instance().FreeAll(); }
    void TearDown() override { FcChunkRegistry::Instance().FreeAll(); }
};

TEST_F(FcChunkRegistryTest, ClassesFromOneToFiveHundredTwelveKilobytes)
{
    struct Case {
        u32 size;
        u32 expected;
    };
    const Case cases[] = {
        {0, 0},      {1, 0},      {1020, 0},   {1021, 1},   {2044, 1},
        {2045, 2},   {4092, 2},   {8000, 3},   {262140, 8}, {262141, 9},
        {524284, 9}, {524285, FcChunkRegistry::kOversized}, {524288, FcChunkRegistry::kOversized},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FcChunkRegistry::GetClassOf(c.size), c.expected) << c.size;
    }
    for (u32 i = 0; i < FcChunkRegistry::kClassCount; ++i) {
        EXPECT_EQ(FcChunkRegistry::GetClassSize(i), 1024u << i);
    }
}

TEST_F(FcChunkRegistryTest, ChunksCarryTheirClassAndAreKeptForReuse)
{
    FcChunkRegistry& registry = FcChunkRegistry::Instance();
    FcHeap& heap = FcHeap::Instance();
    registry.FreeAll();

    void* small = registry.GetChunk(1020);
    void* large = registry.GetChunk(524284);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(FcChunkRegistry::GetHeader(small), 0u);
    EXPECT_EQ(FcChunkRegistry::GetHeader(large), 9u);
    EXPECT_EQ(FcChunkRegistry::GetDataSize(large), 524284u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0u);
    std::memset(small, 1, 1020); // the whole room is the chunk's
    std::memset(large, 1, 524284);

    registry.ReturnChunk(small);
    registry.ReturnChunk(large);
    EXPECT_EQ(registry.GetFreeCount(0), 1u);
    EXPECT_EQ(registry.GetFreeCount(9), 1u);

    // A kept chunk serves the next request of its class without the heap.
    const u64 allocations = heap.GetAllocationCount();
    EXPECT_EQ(registry.GetChunk(0), small);
    EXPECT_EQ(registry.GetChunk(300000), large);
    EXPECT_EQ(heap.GetAllocationCount(), allocations);
    registry.ReturnChunk(small);
    registry.ReturnChunk(large);

    registry.FreeAll();
    EXPECT_EQ(registry.GetFreeCount(0), 0u);
    EXPECT_EQ(registry.GetFreeCount(9), 0u);
    registry.ReturnChunk(nullptr);
}

TEST_F(FcChunkRegistryTest, OversizedChunksArePowersOfTwoStraightFromTheHeap)
{
    FcChunkRegistry& registry = FcChunkRegistry::Instance();
    FcHeap& heap = FcHeap::Instance();
    struct Case {
        u32 size;
        u32 blockSize;
    };
    const Case cases[] = {{524288, 1u << 20}, {(1u << 20) - 4, 1u << 20}, {(1u << 20) - 3, 1u << 21}};
    for (const Case& c : cases) {
        void* chunk = registry.GetChunk(c.size);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(FcChunkRegistry::GetHeader(chunk), FcChunkRegistry::kOversized);
        // The heap block: the power of two plus the host's 12 bytes of padding.
        EXPECT_EQ(heap.GetLastAllocationSize(), c.blockSize + 12) << c.size;
        std::memset(chunk, 2, c.size);
        registry.ReturnChunk(chunk); // back to the heap, not kept
        for (u32 i = 0; i < FcChunkRegistry::kClassCount; ++i) {
            EXPECT_EQ(registry.GetFreeCount(i), 0u);
        }
    }
}

TEST_F(FcChunkRegistryTest, NoRoomGivesNull)
{
    FcChunkRegistry& registry = FcChunkRegistry::Instance();
    registry.FreeAll();
    FcHeap::Instance().FailAllocations(1);
    EXPECT_EQ(registry.GetChunk(100), nullptr);
    EXPECT_EQ(registry.GetChunk(0xFFFFFFFFu), nullptr); // beyond any block
    void* chunk = registry.GetChunk(100);
    EXPECT_NE(chunk, nullptr);
    registry.ReturnChunk(chunk);
    registry.FreeAll();
}

// The chunks held from the heap: a new class chunk counts, a kept one reused
// or given back does not change it, an oversized one never counts, and
// releasing the kept ones takes them off; the heap's blocks follow.
TEST_F(FcChunkRegistryTest, HeldChunksCountClassChunksTakenFromTheHeapUntilReleased)
{
    FcChunkRegistry& registry = FcChunkRegistry::Instance();
    FcHeap& heap = FcHeap::Instance();
    const u32 held = registry.GetHeldChunks();
    const s64 blocks = heap.GetLiveBlocks();
    void* a = registry.GetChunk(100);
    void* b = registry.GetChunk(5000);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(registry.GetHeldChunks(), held + 2);
    registry.ReturnChunk(a);
    void* again = registry.GetChunk(100);
    EXPECT_EQ(again, a);
    EXPECT_EQ(registry.GetHeldChunks(), held + 2);
    void* big = registry.GetChunk(600000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(registry.GetHeldChunks(), held + 2);
    EXPECT_EQ(heap.GetLiveBlocks() - registry.GetHeldChunks(), blocks - held + 1);
    registry.ReturnChunk(big);
    registry.ReturnChunk(again);
    registry.ReturnChunk(b);
    EXPECT_EQ(registry.GetHeldChunks(), held + 2);
    registry.FreeAll();
    EXPECT_EQ(registry.GetHeldChunks(), held);
    EXPECT_EQ(heap.GetLiveBlocks(), blocks);
}
