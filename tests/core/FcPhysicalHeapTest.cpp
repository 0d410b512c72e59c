#include "core/memory/FcHeap.h"
#include "core/memory/FcPhysicalHeap.h"
#include "platform/memory/PhysicalMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr u32 kType = FcPhysicalHeap::kTypeVertices;

// The blocks between the sentinels as (size, type) pairs, in address order.
std::vector<std::pair<u32, u32>> Blocks(const FcPhysicalHeap& heap)
{
    std::vector<std::pair<u32, u32>> blocks;
    for (FsBlockDescriptor* d = heap.NextBlock(heap.GetHead()); d && d != heap.GetTail(); d = heap.NextBlock(d)) {
        blocks.emplace_back(heap.BlockSize(d), d->GetType());
    }
    return blocks;
}

using Layout = std::vector<std::pair<u32, u32>>;

} // namespace

TEST(FcPhysicalHeap, InitMakesHeadOneFreeBlockTailAndPages)
{
    FcPhysicalHeap heap;
    ASSERT_TRUE(heap.Init(0x3000000, 3));
    EXPECT_TRUE(heap.IsReady());
    EXPECT_EQ(heap.GetBlockRegionSize(), 0x3000000u);
    EXPECT_EQ(heap.GetBlockRegionBase(), heap.GetPageRegionBase() + 3 * 4096);
    EXPECT_TRUE(platform::IsPhysicalAddress(heap.GetPageRegionBase()));

    FsBlockDescriptor* head = heap.GetHead();
    FsBlockDescriptor* tail = heap.GetTail();
    EXPECT_EQ(head->GetType(), FcPhysicalHeap::kTypeSentinel);
    EXPECT_EQ(head->GetOffset(), 0u);
    EXPECT_EQ(head->GetPrev(), FcDescriptorPool::kNone);
    EXPECT_EQ(tail->GetType(), FcPhysicalHeap::kTypeSentinel);
    EXPECT_EQ(tail->GetNext(), FcDescriptorPool::kNone);
    EXPECT_EQ(heap.BlockStart(tail), heap.GetBlockRegionBase() + 0x3000000);
    EXPECT_EQ(Blocks(heap), (Layout{{0x3000000, 0}}));
    EXPECT_EQ(heap.BlockStart(heap.NextBlock(head)), heap.GetBlockRegionBase());
    EXPECT_EQ(heap.GetDescriptorPool().GetUsedCount(), 3u);

    void* pages[3];
    for (u32 i = 0; i < 3; ++i) {
        pages[i] = heap.AllocatePage();
        EXPECT_EQ(pages[i], heap.GetPageRegionBase() + i * 4096);
    }
    EXPECT_EQ(heap.AllocatePage(), nullptr);

    // A page released twice stays free; any address inside it releases it.
    heap.Free(static_cast<u8*>(pages[1]) + 100);
    heap.Free(pages[1]);
    EXPECT_EQ(heap.AllocatePage(), pages[1]);
    EXPECT_EQ(heap.AllocatePage(), nullptr);
}

TEST(FcPhysicalHeap, SizeIsRoundedToPagesAndRegionsDoNotOverlap)
{
    FcPhysicalHeap a;
    FcPhysicalHeap b;
    ASSERT_TRUE(a.Init(5000, 0));
    ASSERT_TRUE(b.Init(4096, 1));
    EXPECT_EQ(a.GetBlockRegionSize(), 8192u);
    const u8* aEnd = a.GetBlockRegionBase() + a.GetBlockRegionSize();
    const u8* bEnd = b.GetBlockRegionBase() + b.GetBlockRegionSize();
    EXPECT_TRUE(aEnd <= b.GetPageRegionBase() || bEnd <= a.GetPageRegionBase());
    EXPECT_FALSE(a.Contains(b.GetPageRegionBase()));
    EXPECT_TRUE(b.Contains(b.GetPageRegionBase()));
    EXPECT_FALSE(b.Contains(bEnd));
}

TEST(FcPhysicalHeap, InitFailureLeavesAnEmptyHeap)
{
    const u32 inUse = platform::ContiguousBytesInUse();
    FcPhysicalHeap tooLarge;
    EXPECT_FALSE(tooLarge.Init(platform::PhysicalMemorySize, 0));
    EXPECT_FALSE(tooLarge.IsReady());
    EXPECT_EQ(tooLarge.Allocate(16, 4, kType), nullptr);
    EXPECT_EQ(tooLarge.AllocatePage(), nullptr);
    tooLarge.Free(nullptr);

    // No room for the bitmap or the descriptors: the region is given back.
    for (u32 nth : {1u, 2u}) {
        FcPhysicalHeap heap;
        FcHeap::Instance().FailAllocations(nth);
        EXPECT_FALSE(heap.Init(0x10000, 2)) << nth;
        FcHeap::Instance().FailAllocations(0);
        EXPECT_FALSE(heap.IsReady());
        EXPECT_EQ(platform::ContiguousBytesInUse(), inUse);
    }
}

TEST(FcPhysicalHeap, AlignmentKeepsSlackInTheBlock)
{
    FcPhysicalHeap heap;
    ASSERT_TRUE(heap.Init(0x10000, 0));
    u8* base = heap.GetBlockRegionBase();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(base) % 4096, 0u);

    // The free block now starts 64 bytes past a 128-byte boundary.
    ASSERT_EQ(heap.Allocate(64, 1, kType), base);
    u8* texture = static_cast<u8*>(heap.Allocate(100, 128, FcPhysicalHeap::kTypeTextures));
    EXPECT_EQ(texture, base + 128);
    FsBlockDescriptor* block = heap.FindBlock(texture);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.BlockStart(block), base + 64);
    EXPECT_EQ(block->GetSlack(), 16u);
    EXPECT_EQ(block->GetType(), FcPhysicalHeap::kTypeTextures);
    EXPECT_EQ(heap.BlockSize(block), 64u + 100u);

    // Slack is capped at 255 words; an aligned start has none.
    u8* big = static_cast<u8*>(heap.Allocate(8, 4096, FcPhysicalHeap::kTypeBuffers));
    EXPECT_EQ(big, base + 4096);
    EXPECT_EQ(heap.FindBlock(big)->GetSlack(), 255u);
    u8* exact = static_cast<u8*>(heap.Allocate(8, 8, kType));
    EXPECT_EQ(exact, big + 8);
    EXPECT_EQ(heap.FindBlock(exact)->GetSlack(), 0u);

    // The slack goes back with the block.
    heap.Free(texture);
    EXPECT_EQ(heap.FindBlock(base + 64)->GetType(), 0u);
    EXPECT_EQ(heap.FindBlock(base + 64)->GetSlack(), 0u);
}

TEST(FcPhysicalHeap, BestFitTakesTheSmallestThenTheLowest)
{
    FcPhysicalHeap heap;
    ASSERT_TRUE(heap.Init(0x10000, 0));
    // Free blocks of 300, 200 and 200 bytes, kept apart by allocated ones.
    u8* a = static_cast<u8*>(heap.Allocate(300, 1, kType));
    heap.Allocate(4, 1, kType);
    u8* b = static_cast<u8*>(heap.Allocate(200, 1, kType));
    heap.Allocate(4, 1, kType);
    u8* c = static_cast<u8*>(heap.Allocate(200, 1, kType));
    heap.Allocate(4, 1, kType);
    heap.Free(a);
    heap.Free(b);
    EXPECT_EQ(heap.Allocate(150, 1, kType), b);
    heap.Free(b);
    heap.Free(c);
    EXPECT_EQ(heap.Allocate(150, 1, kType), b);
    EXPECT_EQ(heap.Allocate(150, 1, kType), c);
    EXPECT_EQ(heap.Allocate(150, 1, kType), a);

    // A block too small once aligned does not fit.
    FcPhysicalHeap small;
    ASSERT_TRUE(small.Init(4096, 0));
    small.Allocate(1, 1, kType);
    EXPECT_EQ(small.Allocate(4095, 1, kType), small.GetBlockRegionBase() + 1);
    small.Free(small.GetBlockRegionBase() + 1);
    EXPECT_EQ(small.Allocate(4095, 2, kType), nullptr);
    EXPECT_NE(small.Allocate(4094, 2, kType), nullptr);
}

TEST(FcPhysicalHeap, ReleaseMergesNeighbours)
{
    FcPhysicalHeap heap;
    ASSERT_TRUE(heap.Init(0x10000, 0));
    u8* first = static_cast<u8*>(heap.Allocate(100, 1, kType));
    u8* second = static_cast<u8*>(heap.Allocate(100, 1, kType));
    u8* third = static_cast<u8*>(heap.Allocate(100, 1, kType));
    heap.Allocate(100, 1, kType); // keeps the rest apart
    const FcDescriptorPool& pool = heap.GetDescriptorPool();

    heap.Free(first);
    heap.Free(third);
    const u32 used = pool.GetUsedCount();
    // An address in the middle of the block releases the whole block.
    heap.Free(second + 50);
    EXPECT_EQ(pool.GetUsedCount(), used - 2);
    FsBlockDescriptor* merged = heap.FindBlock(first);
    EXPECT_EQ(merged, heap.FindBlock(third + 99));
    EXPECT_EQ(merged->GetType(), 0u);
    EXPECT_EQ(heap.BlockSize(merged), 300u);

    // Everything released: one free block again.
    heap.Free(heap.BlockStart(heap.NextBlock(merged)));
    EXPECT_EQ(Blocks(heap), (Layout{{0x10000, 0}}));
    EXPECT_EQ(pool.GetUsedCount(), 3u);
}

TEST(FcPhysicalHeap, ExactFitsLeaveEmptyFreeBlocks)
{
    FcPhysicalHeap heap;
    ASSERT_TRUE(heap.Init(4096, 0));
    u8* all = static_cast<u8*>(heap.Allocate(4096, 1, kType));
    EXPECT_EQ(all, heap.GetBlockRegionBase());
    EXPECT_EQ(Blocks(heap), (Layout{{4096, kType}, {0, 0}}));
    EXPECT_EQ(heap.Allocate(1, 1, kType), nullptr);
    // An empty block never contains an address; the full one does.
    EXPECT_EQ(heap.FindBlock(all + 4095), heap.NextBlock(heap.GetHead()));
    heap.Free(all);
    EXPECT_EQ(Blocks(heap), (Layout{{4096, 0}}));
}

TEST(FcPhysicalHeap, BadRequestsAndForeignAddresses)
{
    FcPhysicalHeap heap;
    ASSERT_TRUE(heap.Init(0x10000, 1));
    EXPECT_EQ(heap.Allocate(16, 3, kType), nullptr);   // not a power of two
    EXPECT_EQ(heap.Allocate(16, 4, 0), nullptr);       // free is not a type
    EXPECT_EQ(heap.Allocate(16, 4, 5), nullptr);       // nor is the sentinel's
    EXPECT_EQ(heap.Allocate(0x10001, 1, kType), nullptr);
    EXPECT_NE(heap.Allocate(16, 0, kType), nullptr);   // 0 taken as 1

    const auto before = Blocks(heap);
    int onStack = 0;
    void* onHeap = FcHeap::Instance().Allocate(16);
    heap.Free(&onStack);
    heap.Free(onHeap);
    heap.Free(nullptr);
    heap.Free(heap.GetBlockRegionBase() + 0x10000); // one past the end
    FcHeap::Instance().Free(onHeap);
    EXPECT_EQ(Blocks(heap), before);

    // A request of 0 bytes still makes a block that can be released.
    void* none = heap.Allocate(0, 4, kType);
    ASSERT_NE(none, nullptr);
    heap.Free(none);
    EXPECT_EQ(Blocks(heap), before);
}

TEST(FcPhysicalHeap, DescriptorExhaustionGivesNullAndNeverTheNoneIndex)
{
    FcPhysicalHeap heap;
    ASSERT_TRUE(heap.Init(0x10000, 0));
    std::vector<void*> blocks;
    while (void* block = heap.Allocate(4, 1, kType)) {
        blocks.push_back(block);
    }
    // 4095 descriptors can be handed out; three hold head, tail and the rest.
    EXPECT_EQ(blocks.size(), 4092u);
    for (FsBlockDescriptor* d = heap.GetHead(); d; d = heap.NextBlock(d)) {
        EXPECT_LT(heap.GetDescriptorPool().IndexOf(d), FcDescriptorPool::kNone);
    }
    // The failed request changed nothing. A released block can still be
    // taken again by an exact fit, which needs no new descriptor.
    const u32 used = heap.GetDescriptorPool().GetUsedCount();
    EXPECT_EQ(heap.Allocate(4, 1, kType), nullptr);
    EXPECT_EQ(heap.GetDescriptorPool().GetUsedCount(), used);
    heap.Free(blocks[10]);
    EXPECT_EQ(heap.Allocate(2, 1, kType), nullptr);
    EXPECT_EQ(heap.Allocate(4, 1, kType), blocks[10]);
    // Releasing neighbours merges them and gives descriptors back.
    heap.Free(blocks[20]);
    heap.Free(blocks[21]);
    EXPECT_EQ(heap.Allocate(2, 1, kType), blocks[20]);
}
