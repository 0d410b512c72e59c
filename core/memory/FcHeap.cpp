#include "core/memory/FcHeap.h"

#include "core/memory/FcPhysicalHeap.h"
#include "platform/memory/PhysicalMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// A tagged block keeps the host's alignment: the tag word sits at the end of
// a 16-byte prefix, just before the address handed out.
constexpr u32 kTagPrefix = 16;

} // namespace

void* FcHeap::Take(u32 size)
{
    ++m_allocationCount;
    m_lastSize = size;
    if (m_failCountdown != 0 && --m_failCountdown == 0) {
        if (--m_failRemaining != 0) {
            m_failCountdown = 1;
        }
        return nullptr;
    }
    void* block = m_arena.IsOpen() ? m_arena.Allocate(size) : nullptr;
    if (block == nullptr) {
        block = std::malloc(size ? size : 1);
    }
    m_liveBlocks += block != nullptr ? 1 : 0;
    return block;
}

void FcHeap::Give(void* block)
{
    if (!m_arena.Free(block)) {
        std::free(block);
    }
}

void FcHeap::Free(void* block, bool)
{
    m_liveBlocks -= block != nullptr ? 1 : 0;
    Give(block);
}

void* FcHeap::AllocateTagged(u32 size)
{
    if (size > 0xFFFFFFFFu - kTagPrefix) {
        return nullptr;
    }
    u8* base = static_cast<u8*>(Take(size + kTagPrefix));
    if (!base) {
        return nullptr;
    }
    const u32 tag = kTag;
    std::memcpy(base + kTagPrefix - 4, &tag, 4);
    return base + kTagPrefix;
}

void FcHeap::FreeTagged(void* block)
{
    if (!block) {
        return;
    }
    u8* base = static_cast<u8*>(block) - kTagPrefix;
    u32 tag = 0;
    std::memcpy(&tag, base + kTagPrefix - 4, 4);
    if (tag != kTag) {
        // Not a tagged block: releasing it from a guessed start would corrupt
        // the heap, so it is left alone.
        return;
    }
    std::memset(base + kTagPrefix - 4, 0, 4);
    --m_liveBlocks;
    Give(base);
}

void FcHeap::FailAllocations(u32 nth, u32 count)
{
    m_failCountdown = count ? nth : 0;
    m_failRemaining = nth ? count : 0;
}

void* HeapAllocDefault(u32 size)
{
    return FcHeap::Instance().Allocate(size);
}

void HeapFreeDefault(void* block)
{
    FcHeap::Instance().Free(block);
}

u32 PhysicalAlignmentOf(u32 attributes)
{
    const u32 code = (attributes & kMemAlignMask) >> kMemAlignShift;
    return code <= 1 ? 4096u : (1u << code);
}

void* PlatformMemAlloc(u32 size, u32 attributes)
{
    void* block = nullptr;
    if (!(attributes & kMemPhysical)) {
        // The attribute word (bit 13) is not recorded: the host allocator
        // keeps no header for it and nothing reads it back.
        block = HeapAllocDefault(size);
    } else {
        const u32 alignment = PhysicalAlignmentOf(attributes);
        const bool onePage = ((attributes & kMemAlignMask) >> kMemAlignShift) == 1;
        if (FcPhysicalHeap* heap = FcPhysicalHeap::GetInstance()) {
            // A page request larger than a page cannot come from the page
            // region; it takes page-aligned memory from the block region.
            block = (onePage && size <= FcPhysicalHeap::kPageSize)
                        ? heap->AllocatePage()
                        : heap->Allocate(size, alignment, FcPhysicalHeap::kTypePlatform);
        } else {
            if (onePage && size < FcPhysicalHeap::kPageSize) {
                size = FcPhysicalHeap::kPageSize;
            }
            block = platform::AllocateContiguous(size, alignment);
        }
    }
    if (block && (attributes & kMemZeroFill)) {
        std::memset(block, 0, size);
    }
    return block;
}

void PlatformMemFree(void* address, u32)
{
    if (!platform::IsPhysicalAddress(address)) {
        HeapFreeDefault(address);
        return;
    }
    FcPhysicalHeap* heap = FcPhysicalHeap::GetInstance();
    if (heap && heap->Contains(address)) {
        heap->Free(address);
    } else {
        // Served by the platform's allocator before the heap existed.
        platform::FreeContiguous(address);
    }
}
