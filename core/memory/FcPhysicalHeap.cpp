/*
 * Manages one contiguous region: pages at its front, tracked by bitmap bits, and blocks behind
 * them, tracked by descriptors in an address-ordered list between two sentinels. A block's size is
 * not stored but follows from the next descriptor's offset, so the list must stay sorted and
 * without gaps. Allocate splits the free block that FindBestFit picks; Free finds the block by
 * address and merges it with free neighbours. Reset returns everything and serves Init's failure
 * path as well as the destructor.
 */
#include "core/memory/FcPhysicalHeap.h"

#include "core/memory/FcHeap.h"
#include "platform/memory/PhysicalMemory.h"

#include <cstring>
#include <new>

namespace {

FcPhysicalHeap* g_physicalHeap = nullptr;

u64 AlignUp(u64 value, u32 alignment)
{
    // alignment must be a power of two: 5000 with 4096 gives 9095, masked down to 8192. The 64-bit
    // sum cannot wrap for values near the top of u32.
    return (value + alignment - 1) & ~u64(alignment - 1);
}

} // namespace

FcPhysicalHeap::~FcPhysicalHeap()
{
    Reset();
    // A heap that was never installed, such as one whose Init failed, leaves the global pointer
    // alone.
    if (g_physicalHeap == this) {
        g_physicalHeap = nullptr;
    }
}

void FcPhysicalHeap::Reset()
{
    // Pages and blocks came from one claim, so a single release at the page base returns both.
    if (m_pageBase) {
        platform::FreeContiguous(m_pageBase);
    }
    FcHeap::Instance().Free(m_pageBitmap, true);
    m_pool.Reset();
    m_pageBase = m_blockBase = nullptr;
    m_pageBitmap = nullptr;
    m_pageCount = m_blockSize = 0;
    m_head = m_tail = nullptr;
}

bool FcPhysicalHeap::Init(u32 blockRegionSize, u32 pageCount)
{
    Reset();
    const u64 size = AlignUp(blockRegionSize, kPageSize);
    const u64 total = u64(pageCount) * kPageSize + size;
    // Offsets are 26 bits wide: the whole must end below the top of the
    // physical memory, so the first candidate that would reach it stops.
    u8* region = nullptr;
    for (u64 at = 0; at + total < platform::PhysicalMemorySize && !region; at += kPageSize) {
        region = static_cast<u8*>(platform::AllocateContiguousAt(u32(at), u32(total)));
    }
    if (!region) {
        return false;
    }
    // Recorded before the steps that can fail, so that Reset can give the region back.
    m_pageBase = region;
    m_pageCount = pageCount;
    m_blockBase = region + u64(pageCount) * kPageSize;
    m_blockSize = u32(size);

    // Rounds up with a word to spare: 40 pages take 2 words, 32 pages also take 2, and 0 pages
    // still take 1.
    const u32 words = pageCount / 32 + 1;
    m_pageBitmap = static_cast<u32*>(FcHeap::Instance().Allocate(words * 4, true));
    if (!m_pageBitmap || !m_pool.Init(kDescriptorCount)) {
        Reset();
        return false;
    }
    std::memset(m_pageBitmap, 0, words * 4);

    m_head = m_pool.Allocate();
    m_tail = m_pool.Allocate();
    FsBlockDescriptor* block = m_pool.Allocate();
    const u32 blockOffset = platform::PhysicalOffsetOf(m_blockBase);
    m_head->SetType(kTypeSentinel);
    m_head->SetOffset(0);
    m_head->SetSlack(0);
    m_tail->SetType(kTypeSentinel);
    // The tail marks the region's end, which gives the last block its size: a block region at
    // 0x10000 of 0x8000 bytes puts it at 0x18000.
    m_tail->SetOffset(blockOffset + m_blockSize);
    m_tail->SetSlack(0);
    block->SetType(kTypeFree);
    block->SetOffset(blockOffset);
    block->SetSlack(0);
    Link(m_head, block);
    Link(block, m_tail);
    return true;
}

u8* FcPhysicalHeap::BlockStart(const FsBlockDescriptor* descriptor) const
{
    return platform::PhysicalMemoryBase() + descriptor->GetOffset();
}

u32 FcPhysicalHeap::BlockSize(const FsBlockDescriptor* descriptor) const
{
    const FsBlockDescriptor* next = NextBlock(descriptor);
    return next ? next->GetOffset() - descriptor->GetOffset() : 0;
}

FsBlockDescriptor* FcPhysicalHeap::NextBlock(const FsBlockDescriptor* descriptor) const
{
    return m_pool.At(descriptor->GetNext());
}

FsBlockDescriptor* FcPhysicalHeap::PrevBlock(const FsBlockDescriptor* descriptor) const
{
    return m_pool.At(descriptor->GetPrev());
}

void FcPhysicalHeap::Link(FsBlockDescriptor* a, FsBlockDescriptor* b)
{
    if (a) {
        a->SetNext(m_pool.IndexOf(b));
    }
    if (b) {
        b->SetPrev(m_pool.IndexOf(a));
    }
}

FsBlockDescriptor* FcPhysicalHeap::FindBestFit(u32 size, u32 alignment)
{
    if (!m_head) {
        return nullptr;
    }
    FsBlockDescriptor* best = nullptr;
    u32 bestSize = 0;
    for (FsBlockDescriptor* d = NextBlock(m_head); d && d != m_tail; d = NextBlock(d)) {
        if (d->GetType() != kTypeFree) {
            continue;
        }
        const u32 start = d->GetOffset();
        const u32 blockSize = BlockSize(d);
        // The padding before the aligned start counts towards the need: start 0x1100, alignment
        // 0x1000 and size 0x200 need 0xF00 + 0x200 = 0x1100 bytes. Among equal sizes the lowest
        // address wins, because the comparison is strict.
        if (blockSize >= AlignUp(start, alignment) - start + size && (!best || blockSize < bestSize)) {
            best = d;
            bestSize = blockSize;
        }
    }
    return best;
}

void* FcPhysicalHeap::Allocate(u32 size, u32 alignment, u32 type)
{
    // Free and sentinel types are refused, since a block in use under either would mislead the
    // search and the merging.
    if (type < kTypeTextures || type > kTypePlatform) {
        return nullptr;
    }
    if (alignment == 0) {
        alignment = 1;
    }
    if ((alignment & (alignment - 1)) != 0) {
        return nullptr;
    }
    // An empty block could never be found again to release it.
    if (size == 0) {
        size = 1;
    }
    FsBlockDescriptor* block = FindBestFit(size, alignment);
    if (!block) {
        return nullptr;
    }
    const u32 start = block->GetOffset();
    const u32 aligned = u32(AlignUp(start, alignment));
    // The rest of the block becomes a free block of its own, even when it is
    // empty; without a descriptor for it only an exact fit can go ahead.
    FsBlockDescriptor* rest = m_pool.Allocate();
    if (rest) {
        rest->SetType(kTypeFree);
        rest->SetOffset(aligned + size);
        rest->SetSlack(0);
        // The rest takes over the old successor first, because the next Link overwrites the
        // block's own link to it. A block from 0x1100 to 0x4100 that serves 0x200 bytes at 0x2000
        // leaves a rest from 0x2200 to 0x4100.
        Link(rest, NextBlock(block));
        Link(block, rest);
    } else if (aligned + size != NextBlock(block)->GetOffset()) {
        // The block is still marked free and its links are untouched, so refusing here changes
        // nothing.
        return nullptr;
    }
    block->SetType(type);
    // The padding stays part of the block and is noted in 4-byte units: 0xF00 bytes give 0x3C0.
    block->SetSlack((aligned - start) / 4);
    return platform::PhysicalMemoryBase() + aligned;
}

void* FcPhysicalHeap::AllocatePage()
{
    // The lowest free page wins; page 37 is bit 5 of word 1. Without a region the count is 0, so
    // the null bitmap is not read.
    for (u32 page = 0; page < m_pageCount; ++page) {
        u32& word = m_pageBitmap[page / 32];
        const u32 bit = 1u << (page % 32);
        if (!(word & bit)) {
            word |= bit;
            return m_pageBase + u64(page) * kPageSize;
        }
    }
    return nullptr;
}

bool FcPhysicalHeap::InPageRegion(const void* address) const
{
    const u8* p = static_cast<const u8*>(address);
    return m_pageBase && p >= m_pageBase && p < m_pageBase + u64(m_pageCount) * kPageSize;
}

bool FcPhysicalHeap::InBlockRegion(const void* address) const
{
    const u8* p = static_cast<const u8*>(address);
    return m_blockBase && p >= m_blockBase && p < m_blockBase + m_blockSize;
}

bool FcPhysicalHeap::Contains(const void* address) const
{
    return InPageRegion(address) || InBlockRegion(address);
}

FsBlockDescriptor* FcPhysicalHeap::FindBlock(const void* address)
{
    if (!m_head || !platform::IsPhysicalAddress(address)) {
        return nullptr;
    }
    const u32 offset = platform::PhysicalOffsetOf(address);
    for (FsBlockDescriptor* d = NextBlock(m_head); d && d != m_tail; d = NextBlock(d)) {
        const FsBlockDescriptor* next = NextBlock(d);
        // An address anywhere in a block matches, its padding included. An empty block never does,
        // as its successor has the same offset.
        if (d->GetOffset() <= offset && next && next->GetOffset() > offset) {
            return d;
        }
    }
    return nullptr;
}

void FcPhysicalHeap::Free(void* address, u32)
{
    if (InPageRegion(address)) {
        const u32 page = u32((static_cast<u8*>(address) - m_pageBase) / kPageSize);
        m_pageBitmap[page / 32] &= ~(1u << (page % 32));
        return;
    }
    if (!InBlockRegion(address)) {
        return;
    }
    FsBlockDescriptor* block = FindBlock(address);
    if (!block) {
        return;
    }
    block->SetType(kTypeFree);
    block->SetSlack(0);
    FsBlockDescriptor* next = NextBlock(block);
    // Dropping the neighbour's descriptor is the whole merge, since sizes follow from offsets;
    // this also absorbs an empty rest. Sentinels are not of the free type, so merging stops at
    // both ends.
    if (next && next->GetType() == kTypeFree) {
        Link(block, NextBlock(next));
        m_pool.Free(next);
    }
    FsBlockDescriptor* prev = PrevBlock(block);
    if (prev && prev->GetType() == kTypeFree) {
        // The successor is read again here, so a next block absorbed above is already skipped.
        Link(prev, NextBlock(block));
        m_pool.Free(block);
    }
}

FcPhysicalHeap* FcPhysicalHeap::GetInstance()
{
    return g_physicalHeap;
}

FcPhysicalHeap* FcPhysicalHeap::CreateInstance(u32 blockRegionSize, u32 pageCount)
{
    // The old heap goes first, which makes its region available to the new one; if the new one
    // then fails, none is installed.
    DestroyInstance();
    void* memory = FcHeap::Instance().Allocate(sizeof(FcPhysicalHeap));
    if (!memory) {
        return nullptr;
    }
    FcPhysicalHeap* heap = new (memory) FcPhysicalHeap;
    if (!heap->Init(blockRegionSize, pageCount)) {
        heap->~FcPhysicalHeap();
        FcHeap::Instance().Free(memory);
        return nullptr;
    }
    g_physicalHeap = heap;
    return heap;
}

void FcPhysicalHeap::DestroyInstance()
{
    // A local copy is needed because the destructor clears the global pointer before the memory is
    // released.
    FcPhysicalHeap* heap = g_physicalHeap;
    if (heap) {
        heap->~FcPhysicalHeap();
        FcHeap::Instance().Free(heap);
    }
}
