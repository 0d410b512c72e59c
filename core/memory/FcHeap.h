#pragma once

#include "core/CoreTypes.h"
#include "core/memory/FcBlockArena.h"

// The engine heap: every allocation of the engine's own code goes through it.
// It sits on the host allocator so that the sanitizers see every block, and it
// adds nothing to a block (no header, no tag). Allocation failure yields null;
// releasing null does nothing. The global operator new and delete are not
// replaced: engine code uses FcHeap or new (std::nothrow) and tests for null.
//
// Nothing here takes a lock: the program allocates from its one thread.
class FcHeap {
public:
    // The tag word "FSYS" (in memory order) in front of a tagged block.
    static constexpr u32 kTag = 0x53595346;

    // Inline, and without a first-use test: every allocation asks for it.
    // The one heap is made before any code runs (constant-initialised) and
    // is never destroyed, so blocks that static objects free while the
    // program exits still find it whole.
    static FcHeap& Instance();

    // size bytes, not cleared; null when there is no room. A request of 0
    // bytes still yields a distinct block. The array flag changes nothing.
    void* Allocate(u32 size, bool isArray = false)
    {
        if (void* block = TryCarve(size)) {
            return block;
        }
        return Take(size);
    }
    // Allocate's inline part alone: a load's many small blocks, carved while
    // no failure is armed, with the same counting as Take; null when the
    // block has to come through Allocate (and nothing is counted then).
    void* TryCarve(u32 size)
    {
        if (m_failCountdown == 0) {
            if (void* block = m_arena.CarveFromCurrent(size)) {
                ++m_allocationCount;
                m_lastSize = size;
                ++m_liveBlocks;
                return block;
            }
        }
        return nullptr;
    }
    void Free(void* block, bool isArray = false);

    // Tagged blocks (the network device's receive buffers): the 32-bit word
    // just before the block holds kTag. They have their own release so that
    // no release path has to guess a block's kind from the bytes in front of
    // it. FreeTagged ignores null and any block whose tag word is not kTag.
    void* AllocateTagged(u32 size);
    void FreeTagged(void* block);

    // While a load has the arena open, blocks of up to
    // FcBlockArena::kLargestBlock bytes are carved from its chunks; they are
    // counted, failed by the test hook and freed like any other block.
    FcBlockArena& GetArena() { return m_arena; }

    // Test hook: the nth allocation from now (1 for the next one) and the
    // count - 1 allocations after it fail, whatever path asked. 0 disarms it.
    void FailAllocations(u32 nth, u32 count = 1);
    // Allocations made so far (successful or not) and the size of the last.
    u64 GetAllocationCount() const { return m_allocationCount; }
    u32 GetLastAllocationSize() const { return m_lastSize; }
    // Blocks handed out and not yet released (a leak check compares it).
    s64 GetLiveBlocks() const { return m_liveBlocks; }

private:
    friend union FcHeapHolder;
    constexpr FcHeap() = default;
    void* Take(u32 size);
    void Give(void* block);

    u64 m_allocationCount = 0;
    u32 m_lastSize = 0;
    s64 m_liveBlocks = 0;
    u32 m_failCountdown = 0; // allocations until the first failure, 0: none
    u32 m_failRemaining = 0; // failures still to give once the countdown ends
    FcBlockArena m_arena;
};

// The storage of the one heap: a union whose destructor leaves the heap
// alone.
union FcHeapHolder {
    FcHeap heap;
    constexpr FcHeapHolder() : heap() {}
    ~FcHeapHolder() {}
};
inline constinit FcHeapHolder g_heapHolder;

inline FcHeap& FcHeap::Instance()
{
    return g_heapHolder.heap;
}

// Keeps the heap's arena open for as long as it lives (a load's lifetime).
class FcHeapArenaScope {
public:
    FcHeapArenaScope() { FcHeap::Instance().GetArena().Open(); }
    ~FcHeapArenaScope() { FcHeap::Instance().GetArena().Close(); }
    FcHeapArenaScope(const FcHeapArenaScope&) = delete;
    FcHeapArenaScope& operator=(const FcHeapArenaScope&) = delete;
};

// The pair behind the allocation hooks: the same engine heap, never a tag test.
void* HeapAllocDefault(u32 size);
void HeapFreeDefault(void* block);

// Attribute word of the hooks that the platform's libraries call.
constexpr u32 kMemPhysical = 0x80000000u;   // bit 31: physically contiguous
constexpr u32 kMemZeroFill = 0x40000000u;   // bit 30: fill with zero bytes
constexpr u32 kMemAlignShift = 24;          // bits 24-27: physical alignment code
constexpr u32 kMemAlignMask = 0x0F000000u;
constexpr u32 kMemRecordAttributes = 0x2000u; // bit 13: recorded with the block

// Alignment of a physical request: code 0 or 1 gives 4096 (code 1 asks for
// one page), 2 to 15 give 2 to the power of the code.
u32 PhysicalAlignmentOf(u32 attributes);

// The allocation hooks of the platform's libraries. Heap requests go to the
// engine heap; physical requests go to the physical-memory heap once it
// exists, and before that to the platform's own contiguous allocator.
void* PlatformMemAlloc(u32 size, u32 attributes);
// An address inside the physical memory goes back to whichever physical
// allocator holds it; any other address to the engine heap.
void PlatformMemFree(void* address, u32 attributes);
