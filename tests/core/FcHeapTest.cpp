/*
 * Exercises the process heap, its tagged blocks, its arena and the allocation hooks, which choose
 * between the plain heap, contiguous memory and the physical heap by an attribute word. The heap
 * and its counters live as long as the process, so the tests compare with figures read at their
 * own start instead of fixed numbers. A block has to go back along the path it came from, with
 * matching attributes for the hooks. The physical heap is a single instance that tests create and
 * remove, because its presence changes where physical requests go.
 */
#include "core/memory/FcHeap.h"
#include "core/memory/FcPhysicalHeap.h"
#include "platform/memory/PhysicalMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool AllZero(const void* block, u32 size)
{
    const u8* p = static_cast<const u8*>(block);
    for (u32 i = 0; i < size; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

// Moves an alignment code to its field in the attribute word, so that it can be combined with
// flags such as kMemPhysical.
u32 Code(u32 code)
{
    return code << kMemAlignShift;
}

bool IsMultiple(const void* p, u32 alignment)
{
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// Removes the process's physical heap whatever a test did.
struct PhysicalHeapGuard {
    // A failed ASSERT returns from the test at once, so the removal sits in a destructor. A heap
    // left behind would take the physical requests of later tests.
    ~PhysicalHeapGuard() { FcPhysicalHeap::DestroyInstance(); }
};

} // namespace

TEST(FcHeap, OneHeapAndPlainBlocks)
{
    FcHeap& heap = FcHeap::Instance();
    EXPECT_EQ(&heap, &FcHeap::Instance());

    // A request for 0 bytes still gives a block of its own, with an address that differs from
    // other live blocks, and it has to be freed.
    void* a = heap.Allocate(0);
    void* b = heap.Allocate(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    heap.Free(a);
    heap.Free(b, true);

    void* c = heap.Allocate(40, true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(heap.GetLastAllocationSize(), 40u);
    std::memset(c, 0x5A, 40);
    heap.Free(c, true);
}

TEST(FcHeap, ReleasingNullDoesNothingOnEveryPath)
{
    FcHeap& heap = FcHeap::Instance();
    void* live = heap.Allocate(48);
    ASSERT_NE(live, nullptr);
    std::memset(live, 0x5A, 48);
    // Read after the live block is made, so that the comparisons below cover the null releases
    // alone.
    const u64 allocations = heap.GetAllocationCount();
    const u32 lastSize = heap.GetLastAllocationSize();
    const u32 contiguous = platform::ContiguousBytesInUse();

    heap.Free(nullptr);
    heap.Free(nullptr, true);
    heap.FreeTagged(nullptr);
    HeapFreeDefault(nullptr);
    PlatformMemFree(nullptr, 0);
    PlatformMemFree(nullptr, kMemPhysical);
    EXPECT_FALSE(platform::FreeContiguous(nullptr));

    // Nothing was counted, claimed or released: the live block is intact and
    // still the heap's to free, and the heap goes on serving.
    EXPECT_EQ(heap.GetAllocationCount(), allocations);
    EXPECT_EQ(heap.GetLastAllocationSize(), lastSize);
    EXPECT_EQ(platform::ContiguousBytesInUse(), contiguous);
    const u8* bytes = static_cast<const u8*>(live);
    EXPECT_TRUE(std::all_of(bytes, bytes + 48, [](u8 b) { return b == 0x5A; }));
    heap.Free(live);
    void* next = heap.Allocate(48);
    EXPECT_NE(next, nullptr);
    // The count is of requests made, not of blocks held: freeing the live block did not lower it,
    // and the new request raised it by one.
    EXPECT_EQ(heap.GetAllocationCount(), allocations + 1);
    heap.Free(next);
}

TEST(FcHeap, TaggedBlocksCarryTheTagAndHaveTheirOwnRelease)
{
    FcHeap& heap = FcHeap::Instance();
    u8* block = static_cast<u8*>(heap.AllocateTagged(4096));
    ASSERT_NE(block, nullptr);
    u32 tag = 0;
    // The tag lies in the four bytes just before the returned address. On a little-endian machine
    // 0x53595346 is stored as 46 53 59 53, which reads "FSYS".
    std::memcpy(&tag, block - 4, 4);
    EXPECT_EQ(tag, 0x53595346u);
    EXPECT_EQ(std::memcmp(block - 4, "FSYS", 4), 0);
    // The caller's address keeps the alignment of 16 although the tag stands before it. The
    // allocation therefore begins earlier than the block, and FreeTagged has to find that start.
    EXPECT_TRUE(IsMultiple(block, 16));
    std::memset(block, 0xEE, 4096);
    heap.FreeTagged(block); // the sanitizers see a wrong start as a bad free

}

TEST(FcHeap, FailureHookFailsTheNthAllocationOfEveryPath)
{
    FcHeap& heap = FcHeap::Instance();
    const u64 before = heap.GetAllocationCount();

    // The count starts at 1 with the next request: the first succeeds, the second fails, and the
    // hook is then spent, so the third succeeds.
    heap.FailAllocations(2);
    void* first = heap.Allocate(8);
    void* second = heap.Allocate(8);
    void* third = heap.Allocate(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    heap.Free(first);
    heap.Free(third);
    // The failed request is counted too, which makes three and not two.
    EXPECT_EQ(heap.GetAllocationCount(), before + 3);

    // The second argument is how many requests in a row fail. Four different entry points use up
    // the four failures, so they share one countdown, and the fifth request succeeds.
    heap.FailAllocations(1, 4);
    EXPECT_EQ(heap.Allocate(8), nullptr);
    EXPECT_EQ(heap.AllocateTagged(8), nullptr);
    EXPECT_EQ(HeapAllocDefault(8), nullptr);
    EXPECT_EQ(PlatformMemAlloc(8, kMemZeroFill), nullptr);
    void* after = heap.Allocate(8);
    EXPECT_NE(after, nullptr);
    heap.Free(after);

    heap.FailAllocations(1);
    // Without this the next request would be the one to fail.
    heap.FailAllocations(0); // disarmed
    void* disarmed = heap.Allocate(8);
    EXPECT_NE(disarmed, nullptr);
    heap.Free(disarmed);
}

// While a load has the arena open, its blocks are carved without a call
// (outside the sanitizer build): they are counted, failed by the hook and
// freed as every other block is.
TEST(FcHeap, ArenaBlocksAreCountedAndFailedLikeOthers)
{
    FcHeap& heap = FcHeap::Instance();
    FcHeapArenaScope arena;
    // The sizes lie on both sides of multiples of 16 and of the largest block that the arena
    // carves.
    const u32 sizes[] = {0, 1, 15, 16, 17, 100, FcBlockArena::kLargestBlock, FcBlockArena::kLargestBlock + 1};
    for (u32 size : sizes) {
        SCOPED_TRACE(size);
        const u64 count = heap.GetAllocationCount();
        const s64 live = heap.GetLiveBlocks();
        void* a = heap.Allocate(size);
        void* b = heap.Allocate(size);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_TRUE(IsMultiple(a, 16));
        // One byte above the limit is served from outside the arena, yet the counts below must
        // move in the same way.
        EXPECT_EQ(heap.GetArena().Owns(a), size <= FcBlockArena::kLargestBlock);
        EXPECT_EQ(heap.GetAllocationCount(), count + 2);
        EXPECT_EQ(heap.GetLastAllocationSize(), size);
        EXPECT_EQ(heap.GetLiveBlocks(), live + 2);
        std::memset(a, 0x11, size);
        std::memset(b, 0x22, size);
        // b was filled after a, so an overlap at the end of a would show 0x22 here. A block of
        // size 0 has no last byte to look at, hence the first condition.
        EXPECT_TRUE(size == 0 || static_cast<u8*>(a)[size - 1] == 0x11) << "blocks overlap";

        heap.FailAllocations(2);
        void* c = heap.Allocate(size);
        EXPECT_NE(c, nullptr);
        EXPECT_EQ(heap.Allocate(size), nullptr) << "the hook is heard while the arena carves";
        // Four requests were made since the start of the round: a, b, c and the failed one. Only
        // three of them became live blocks.
        EXPECT_EQ(heap.GetAllocationCount(), count + 4);
        EXPECT_EQ(heap.GetLiveBlocks(), live + 3);
        heap.Free(a);
        heap.Free(b);
        heap.Free(c);
        // Freeing lowers the live count, unlike the allocation count, so each size starts the next
        // round from a balanced heap.
        EXPECT_EQ(heap.GetLiveBlocks(), live);
    }
}

TEST(FcHeap, AlignmentCodes)
{
    struct Case {
        u32 code;
        u32 alignment;
    };
    // In these cases a code n from 2 up stands for 2^n: 5 gives 32 and 15 gives 32768. Codes 0 and
    // 1 both give 4096, but only code 1 asks for a page, as the physical heap test below shows.
    const Case cases[] = {{0, 4096}, {1, 4096}, {2, 4}, {5, 32}, {7, 128}, {12, 4096}, {15, 32768}};
    for (const Case& c : cases) {
        // The other flags are set as well, to show that they do not disturb the alignment field.
        EXPECT_EQ(PhysicalAlignmentOf(Code(c.code) | kMemPhysical | kMemZeroFill), c.alignment) << c.code;
    }
}

TEST(FcHeap, HookHeapRequestsAreZeroFilledOnRequest)
{
    u8* dirty = static_cast<u8*>(PlatformMemAlloc(256, 0));
    ASSERT_NE(dirty, nullptr);
    EXPECT_FALSE(platform::IsPhysicalAddress(dirty));
    // The block is filled and freed so that the next request of the same size may get used memory
    // back; the zero check then means more than it would on fresh memory.
    std::memset(dirty, 0xCD, 256);
    PlatformMemFree(dirty, 0);

    void* clean = PlatformMemAlloc(256, kMemZeroFill | kMemRecordAttributes);
    ASSERT_NE(clean, nullptr);
    EXPECT_TRUE(AllZero(clean, 256));
    PlatformMemFree(clean, 0);
}

TEST(FcHeap, HookPhysicalRequestsBeforeThePhysicalHeapExists)
{
    PhysicalHeapGuard guard;
    // Without a physical heap the requests below have to be met from contiguous memory directly.
    FcPhysicalHeap::DestroyInstance();
    const u32 inUse = platform::ContiguousBytesInUse();

    void* aligned32 = PlatformMemAlloc(100, kMemPhysical | kMemZeroFill | Code(5));
    void* page = PlatformMemAlloc(100, kMemPhysical | Code(1));
    ASSERT_NE(aligned32, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(platform::IsPhysicalAddress(aligned32));
    EXPECT_TRUE(IsMultiple(aligned32, 32));
    EXPECT_TRUE(AllZero(aligned32, 100));
    EXPECT_TRUE(IsMultiple(page, 4096));
    // The request with alignment 32 is charged its 100 bytes, while the page request of the same
    // size is charged a whole page of 4096.
    EXPECT_EQ(platform::ContiguousBytesInUse(), inUse + 100 + 4096);

    // The physical heap arriving meanwhile does not capture these blocks:
    // they go back to the allocator that holds them.
    ASSERT_NE(FcPhysicalHeap::CreateInstance(0x10000, 1), nullptr);
    // Read again, because creating the heap may itself change the bytes in use.
    const u32 withHeap = platform::ContiguousBytesInUse();
    PlatformMemFree(aligned32, kMemPhysical);
    PlatformMemFree(page, kMemPhysical);
    EXPECT_EQ(platform::ContiguousBytesInUse(), withHeap - 100 - 4096);
}

TEST(FcHeap, HookPhysicalRequestsGoToThePhysicalHeap)
{
    PhysicalHeapGuard guard;
    // The second argument is the number of pages set apart for page requests; the end of this test
    // uses up both.
    FcPhysicalHeap* heap = FcPhysicalHeap::CreateInstance(0x100000, 2);
    ASSERT_NE(heap, nullptr);
    ASSERT_EQ(FcPhysicalHeap::GetInstance(), heap);

    struct Case {
        u32 size;
        u32 code;
        u32 alignment;
        bool page;
    };
    // Only code 1 with a size of at most one page lands in the page region. The 8192 byte request
    // has code 1 too but goes to the block region, still aligned to 4096.
    const Case cases[] = {
        {100, 5, 32, false},   {3000, 0, 4096, false}, {64, 2, 4, false},
        {100, 1, 4096, true},  {8192, 1, 4096, false}, // a page request larger than a page
    };
    void* blocks[5] = {};
    for (u32 i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        u8* block = static_cast<u8*>(PlatformMemAlloc(c.size, kMemPhysical | Code(c.code)));
        ASSERT_NE(block, nullptr) << i;
        // Leaves the memory dirty, so that the zero-fill checks further down cannot pass on
        // untouched memory.
        std::memset(block, 0xAA, c.size);
        blocks[i] = block;
        EXPECT_TRUE(heap->Contains(block)) << i;
        EXPECT_TRUE(IsMultiple(block, c.alignment)) << i;
        // The page region ends where the block region begins, so the upper bound is exclusive.
        const bool inPages = block >= heap->GetPageRegionBase() && block < heap->GetBlockRegionBase();
        EXPECT_EQ(inPages, c.page) << i;
        if (!c.page) {
            EXPECT_EQ(heap->FindBlock(block)->GetType(), FcPhysicalHeap::kTypePlatform) << i;
        }
    }
    for (void* block : blocks) {
        PlatformMemFree(block, kMemPhysical);
    }
    // Everything merged back into one free block.
    FsBlockDescriptor* first = heap->NextBlock(heap->GetHead());
    // Head and tail are the end descriptors of the block list. A single free block between them
    // means that no neighbour was left unmerged.
    EXPECT_EQ(first->GetType(), FcPhysicalHeap::kTypeFree);
    EXPECT_EQ(heap->NextBlock(first), heap->GetTail());

    // Freed memory handed out again is cleared on request.
    void* zeroed = PlatformMemAlloc(3000, kMemPhysical | kMemZeroFill | Code(0));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(AllZero(zeroed, 3000));
    // This page is kept on purpose: it is the first of the two, so the requests at the end find
    // one page and then none. The guard removes the heap with these blocks still in it.
    void* zeroedPage = PlatformMemAlloc(4096, kMemPhysical | kMemZeroFill | Code(1));
    ASSERT_NE(zeroedPage, nullptr);
    EXPECT_TRUE(AllZero(zeroedPage, 4096));

    // An exhausted physical heap gives null; no other allocator steps in.
    EXPECT_EQ(PlatformMemAlloc(0x200000, kMemPhysical | Code(2)), nullptr);
    EXPECT_NE(PlatformMemAlloc(16, kMemPhysical | Code(1)), nullptr); // second page
    EXPECT_EQ(PlatformMemAlloc(16, kMemPhysical | Code(1)), nullptr); // no third
}
