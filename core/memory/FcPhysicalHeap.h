#pragma once

#include "core/CoreTypes.h"
#include "core/memory/FcDescriptorPool.h"

// The heap of physically contiguous memory (textures, vertex data, the
// platform libraries' physical requests). One region is claimed at Init: a
// few 4 KB pages handed out through a bitmap, followed by a block region kept
// as an address-ordered list of blocks, allocated best fit with alignment and
// merged with free neighbours on release. All bookkeeping lives in a fixed
// pool of 8-byte descriptors outside the managed memory. A block's offset is
// its physical address: its distance from the start of physical memory.
class FcPhysicalHeap {
public:
    static constexpr u32 kPageSize = 4096;
    static constexpr u32 kDescriptorCount = 4096;
    static constexpr u32 kTypeFree = 0;
    static constexpr u32 kTypeTextures = 1;
    static constexpr u32 kTypeVertices = 2;
    static constexpr u32 kTypeBuffers = 3;
    static constexpr u32 kTypePlatform = 4;
    static constexpr u32 kTypeSentinel = 5;

    FcPhysicalHeap() = default;
    // Gives the region, the bitmap and the descriptors back.
    ~FcPhysicalHeap();
    FcPhysicalHeap(const FcPhysicalHeap&) = delete;
    FcPhysicalHeap& operator=(const FcPhysicalHeap&) = delete;

    // Claims page count pages followed by a block region of the size rounded
    // up to a multiple of 4096, at the lowest physical address where the
    // whole fits, and makes the list head, one free block, tail. False when
    // no placement, bitmap or descriptor array can be had; the heap then
    // holds nothing and every request fails.
    bool Init(u32 blockRegionSize, u32 pageCount);

    // An address inside the block region aligned to alignment (a power of
    // two, 0 taken as 1), or null when no free block fits, no descriptor is
    // left, the alignment is not a power of two or the type is not 1 to 4.
    void* Allocate(u32 size, u32 alignment, u32 type);
    // A free page of the page region, or null when all are in use.
    void* AllocatePage();
    // Releases the page or the block that contains the address; any other
    // address is ignored. The type is not consulted.
    void Free(void* address, u32 type = 0);

    FsBlockDescriptor* FindBestFit(u32 size, u32 alignment);
    FsBlockDescriptor* FindBlock(const void* address);
    void Link(FsBlockDescriptor* a, FsBlockDescriptor* b);
    FsBlockDescriptor* NextBlock(const FsBlockDescriptor* descriptor) const;
    FsBlockDescriptor* PrevBlock(const FsBlockDescriptor* descriptor) const;

    // True when the address lies in the page region or the block region.
    bool Contains(const void* address) const;
    bool IsReady() const { return m_head != nullptr; }

    u8* GetPageRegionBase() const { return m_pageBase; }
    u32 GetPageCount() const { return m_pageCount; }
    u8* GetBlockRegionBase() const { return m_blockBase; }
    u32 GetBlockRegionSize() const { return m_blockSize; }
    FsBlockDescriptor* GetHead() const { return m_head; }
    FsBlockDescriptor* GetTail() const { return m_tail; }
    const FcDescriptorPool& GetDescriptorPool() const { return m_pool; }
    // Where a block starts and how many bytes it spans up to the next block.
    u8* BlockStart(const FsBlockDescriptor* descriptor) const;
    u32 BlockSize(const FsBlockDescriptor* descriptor) const;

    // The process's heap, made by the graphics device's start-up; null until
    // then. CreateInstance makes and installs one (null when Init fails),
    // DestroyInstance removes and destroys it.
    static FcPhysicalHeap* GetInstance();
    static FcPhysicalHeap* CreateInstance(u32 blockRegionSize, u32 pageCount);
    static void DestroyInstance();

private:
    void Reset();
    bool InBlockRegion(const void* address) const;
    bool InPageRegion(const void* address) const;

    u8* m_pageBase = nullptr;
    u32 m_pageCount = 0;
    u32* m_pageBitmap = nullptr;
    u8* m_blockBase = nullptr;
    u32 m_blockSize = 0;
    FcDescriptorPool m_pool;
    FsBlockDescriptor* m_head = nullptr;
    FsBlockDescriptor* m_tail = nullptr;
};
