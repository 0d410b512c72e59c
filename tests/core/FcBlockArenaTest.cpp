#include "BinaryObjectTestSupport.h"

#include "core/memory/FcBlockArena.h"
#include "core/memory/FcHeap.h"
#include "core/objectfile/FcBinaryObjectReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

struct sBlock {
    u8* at;
    u32 size;
};

// Blocks of the sizes given, in turn, until count of them are made.
std::vector<sBlock> Carve(FcBlockArena& arena, const std::vector<u32>& sizes, u32 count)
{
    std::vector<sBlock> blocks;
    for (u32 i = 0; i < count; ++i) {
        const u32 size = sizes[i % sizes.size()];
        blocks.push_back({static_cast<u8*>(arena.Allocate(size)), size});
    }
    return blocks;
}

// Frees every block of arena, emptying the arena's chunks.
void FreeAll(FcBlockArena& arena, const std::vector<sBlock>& blocks)
{
    for (const sBlock& b : blocks) {
        EXPECT_TRUE(arena.Free(b.at));
    }
}

} // namespace

TEST(FcBlockArena, BlocksAreAlignedApartAndOnlyWhileOpen)
{
    FcBlockArena arena;
    EXPECT_EQ(arena.Allocate(16), nullptr) << "closed";

    arena.Open();
    const std::vector<u32> sizes = {0, 1, 15, 16, 17, 40, 100, 255, FcBlockArena::kLargestBlock};
    std::vector<sBlock> blocks = Carve(arena, sizes, static_cast<u32>(sizes.size()));
    EXPECT_EQ(arena.Allocate(FcBlockArena::kLargestBlock + 1), nullptr) << "larger blocks are the host's";
    for (u32 i = 0; i < blocks.size(); ++i) {
        ASSERT_NE(blocks[i].at, nullptr) << blocks[i].size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i].at) % 16, 0u) << blocks[i].size;
        EXPECT_TRUE(arena.Owns(blocks[i].at));
        EXPECT_TRUE(arena.Owns(blocks[i].at + std::max(blocks[i].size, 1u) - 1));
        std::memset(blocks[i].at, static_cast<int>(i), blocks[i].size);
    }
    // Every block keeps its bytes: none overlaps another.
    for (u32 i = 0; i < blocks.size(); ++i) {
        for (u32 b = 0; b < blocks[i].size; ++b) {
            ASSERT_EQ(blocks[i].at[b], static_cast<u8>(i)) << "block of " << blocks[i].size;
        }
    }
    arena.Close();
    EXPECT_EQ(arena.Allocate(16), nullptr);
    EXPECT_EQ(arena.GetChunkCount(), 1u) << "its blocks still live";
    FreeAll(arena, blocks);
    EXPECT_EQ(arena.GetChunkCount(), 0u);
}

TEST(FcBlockArena, OtherAddressesAreNotItsOwn)
{
    FcBlockArena arena;
    arena.Open();
    void* own = arena.Allocate(32);
    void* host = std::malloc(32);
    u8 local[32];
    for (void* other : {host, static_cast<void*>(local), static_cast<void*>(nullptr)}) {
        EXPECT_FALSE(arena.Owns(other));
        EXPECT_FALSE(arena.Free(other)) << "left alone";
    }
    std::free(host);
    EXPECT_EQ(arena.GetChunkCount(), 1u);
    EXPECT_TRUE(arena.Free(own));
    arena.Close();
    EXPECT_EQ(arena.GetChunkCount(), 0u);
}

// A chunk is given up when its last block goes and nothing is carved from
// it, whatever the order the blocks are freed in; the others stay.
TEST(FcBlockArena, ChunksGoWithTheirLastBlockInAnyOrder)
{
    const u32 perChunk = (FcBlockArena::kChunkSize - 64) / 256;
    const u32 count = perChunk * 3; // at least three chunks
    struct sCase {
        const char* order;
        std::function<void(std::vector<sBlock>&)> arrange;
    };
    const sCase cases[] = {
        {"as made", [](std::vector<sBlock>&) {}},
        {"reversed", [](std::vector<sBlock>& b) { std::reverse(b.begin(), b.end()); }},
        {"odd then even",
         [](std::vector<sBlock>& b) {
             std::vector<sBlock> order;
             for (u32 start : {1u, 0u}) {
                 for (size_t i = start; i < b.size(); i += 2) {
                     order.push_back(b[i]);
                 }
             }
             b = order;
         }},
        {"shuffled",
         [](std::vector<sBlock>& b) {
             u32 state = 12345;
             for (u32 i = static_cast<u32>(b.size()); i > 1; --i) {
                 state = state * 1664525u + 1013904223u;
                 std::swap(b[i - 1], b[state % i]);
             }
         }},
    };
    for (const sCase& c : cases) {
        FcBlockArena arena;
        arena.Open();
        std::vector<sBlock> blocks = Carve(arena, {200, 8, 64}, count);
        arena.Close();
        const u32 chunks = arena.GetChunkCount();
        ASSERT_GE(chunks, 2u) << c.order;
        c.arrange(blocks);
        u32 freed = 0;
        for (const sBlock& b : blocks) {
            EXPECT_TRUE(arena.Free(b.at)) << c.order;
            ++freed;
            EXPECT_LE(arena.GetChunkCount(), chunks) << c.order;
            if (freed < blocks.size()) {
                EXPECT_GE(arena.GetChunkCount(), 1u) << c.order;
            }
        }
        EXPECT_EQ(arena.GetChunkCount(), 0u) << c.order;
        EXPECT_EQ(arena.GetSpareCount(), chunks) << c.order << ": kept for the next load";
    }
}

// Frees run in long stretches from one chunk, so the chunk last found is
// tried first: one given up must not be found again for the blocks that lay
// in it, and the look-up must follow the frees from chunk to chunk.
TEST(FcBlockArena, AChunkGivenUpIsNoLongerFoundForItsBlocks)
{
    FcBlockArena arena;
    arena.Open();
    const u32 perChunk = (FcBlockArena::kChunkSize - 64) / 256;
    std::vector<sBlock> blocks = Carve(arena, {FcBlockArena::kLargestBlock}, perChunk * 4);
    arena.Close();
    // Blocks follow each other by one step within a chunk.
    std::vector<std::vector<sBlock>> chunks(1);
    const std::ptrdiff_t step = blocks[1].at - blocks[0].at;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i != 0 && blocks[i].at - blocks[i - 1].at != step) {
            chunks.emplace_back();
        }
        chunks.back().push_back(blocks[i]);
    }
    ASSERT_GE(chunks.size(), 3u);
    ASSERT_EQ(arena.GetChunkCount(), chunks.size());

    const std::vector<sBlock>& middle = chunks[1];
    FreeAll(arena, middle);
    EXPECT_EQ(arena.GetChunkCount(), chunks.size() - 1);
    for (const sBlock& b : {middle.front(), middle.back()}) {
        EXPECT_FALSE(arena.Owns(b.at)) << "a spare chunk's block";
    }
    // Back and forth between the chunks still held.
    for (size_t c : {size_t{0}, chunks.size() - 1, size_t{0}, size_t{2}}) {
        EXPECT_TRUE(arena.Owns(chunks[c].front().at)) << c;
        EXPECT_TRUE(arena.Owns(chunks[c].back().at)) << c;
        EXPECT_FALSE(arena.Owns(middle.front().at)) << c;
    }
    for (size_t c = 0; c < chunks.size(); ++c) {
        if (c != 1) {
            FreeAll(arena, chunks[c]);
        }
    }
    EXPECT_EQ(arena.GetChunkCount(), 0u);
}

TEST(FcBlockArena, SpareChunksServeTheNextLoadAndAnEmptiedChunkStartsAgain)
{
    FcBlockArena arena;
    arena.Open();
    u8* first = static_cast<u8*>(arena.Allocate(48));
    u8* second = static_cast<u8*>(arena.Allocate(48));
    EXPECT_TRUE(arena.Free(first));
    EXPECT_TRUE(arena.Free(second));
    // Nothing in the chunk lives while it is still carved: it starts again.
    EXPECT_EQ(arena.Allocate(48), first);
    EXPECT_TRUE(arena.Free(first));
    arena.Close();
    EXPECT_EQ(arena.GetChunkCount(), 0u);
    EXPECT_EQ(arena.GetSpareCount(), 1u);

    arena.Open();
    u8* again = static_cast<u8*>(arena.Allocate(48));
    EXPECT_EQ(again, first) << "the spare chunk is taken again";
    EXPECT_EQ(arena.GetSpareCount(), 0u);
    EXPECT_TRUE(arena.Free(again));
    arena.Close();
}

TEST(FcBlockArena, NestedOpensCarveUntilTheOutermostClose)
{
    FcBlockArena arena;
    arena.Open();
    arena.Open();
    void* a = arena.Allocate(16);
    arena.Close();
    void* b = arena.Allocate(16);
    EXPECT_NE(b, nullptr) << "the outer load still carves";
    arena.Close();
    EXPECT_EQ(arena.Allocate(16), nullptr);
    arena.Close(); // one close too many changes nothing
    EXPECT_FALSE(arena.IsOpen());
    EXPECT_TRUE(arena.Free(a));
    EXPECT_TRUE(arena.Free(b));
}

// The heap carves small blocks from its arena while a scope holds it open,
// counts them and fails them on request like any other, and frees them at
// any time.
TEST(FcBlockArena, HeapBlocksWhileAScopeIsOpen)
{
    FcHeap& heap = FcHeap::Instance();
    const s64 liveBefore = heap.GetLiveBlocks();
    void* small = nullptr;
    void* large = nullptr;
    void* tagged = nullptr;
    {
        FcHeapArenaScope scope;
        const u64 madeBefore = heap.GetAllocationCount();
        small = heap.Allocate(24);
        large = heap.Allocate(FcBlockArena::kLargestBlock + 1);
        tagged = heap.AllocateTagged(32);
        EXPECT_EQ(heap.GetAllocationCount(), madeBefore + 3);
        heap.FailAllocations(1);
        EXPECT_EQ(heap.Allocate(24), nullptr) << "the test hook reaches arena blocks";
        heap.FailAllocations(0);
    }
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(tagged, nullptr);
    EXPECT_TRUE(heap.GetArena().Owns(small));
    EXPECT_FALSE(heap.GetArena().Owns(large));
    EXPECT_EQ(heap.GetLiveBlocks(), liveBefore + 3);
    void* after = heap.Allocate(24);
    EXPECT_FALSE(heap.GetArena().Owns(after)) << "closed: the host's block";
    heap.Free(after);
    heap.FreeTagged(tagged);
    heap.Free(large);
    heap.Free(small);
    EXPECT_EQ(heap.GetLiveBlocks(), liveBefore);
}

namespace {
class FcBlockArenaLoadTest : public ObjectFileTest {};
} // namespace

// A load's objects come from the arena and go one by one, in any order,
// taking their chunks with them.
TEST_F(FcBlockArenaLoadTest, LoadedObjectsAreFreedOneByOne)
{
    FcBlockArena& arena = FcHeap::Instance().GetArena();
    std::vector<tbNode*> made;
    tbNode* root = tbNode::Create();
    root->name = "root";
    for (u32 i = 0; i < 2000; ++i) {
        tbNode* node = tbNode::Create();
        node->name = ("node_" + std::to_string(i)).c_str();
        node->value = static_cast<s32>(i);
        root->children.Add(node);
    }
    const tbBytes bytes = WriteObjectFile(root);
    tbObject::DestroyAll();
    const u32 chunksBefore = arena.GetChunkCount();

    tbNode* loaded = CastObject<tbNode>(ReadObjectFile(bytes, tbNode::GetStaticClass()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->children.count, 2000u);
    EXPECT_FALSE(arena.IsOpen()) << "the reader closed it";
    EXPECT_GT(arena.GetChunkCount(), chunksBefore);
    u32 owned = 0;
    for (u32 i = 0; i < loaded->children.count; ++i) {
        tbNode* node = loaded->children[i];
        EXPECT_EQ(node->value, static_cast<s32>(i));
        EXPECT_EQ(node->name, ("node_" + std::to_string(i)).c_str());
        owned += arena.Owns(node) ? 1 : 0;
    }
    if (sizeof(tbNode) <= FcBlockArena::kLargestBlock) {
        EXPECT_EQ(owned, 2000u);
    }
    // Every other one first, then the rest, then the root.
    for (u32 pass = 0; pass < 2; ++pass) {
        for (u32 i = pass; i < loaded->children.count; i += 2) {
            loaded->children[i]->Destroy();
        }
    }
    loaded->children.FreeItems();
    loaded->Destroy();
    EXPECT_EQ(arena.GetChunkCount(), chunksBefore);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer still sees arena blocks: reaching past one, or into one
// already freed, is reported as for the host's blocks.
TEST(FcBlockArenaDeathTest, SanitizerSeesOverrunsAndFreedBlocks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto overrun = [] {
        FcBlockArena arena;
        arena.Open();
        volatile u8* block = static_cast<u8*>(arena.Allocate(24));
        block[24] = 1;
    };
    const auto afterFree = [] {
        FcBlockArena arena;
        arena.Open();
        volatile u8* block = static_cast<u8*>(arena.Allocate(24));
        void* keep = arena.Allocate(24); // the chunk is not emptied
        arena.Free(const_cast<u8*>(block));
        block[0] = 1;
        arena.Free(keep);
    };
    const auto twice = [] {
        FcBlockArena arena;
        arena.Open();
        void* block = arena.Allocate(24);
        void* keep = arena.Allocate(24);
        arena.Free(block);
        arena.Free(block);
        arena.Free(keep);
    };
    EXPECT_DEATH(overrun(), "use-after-poison");
    EXPECT_DEATH(afterFree(), "use-after-poison");
    EXPECT_DEATH(twice(), "use-after-poison");
}
#endif
