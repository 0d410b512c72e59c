#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/memory/FcChunkRegistry.h"

// A pool of fixed-size items carved from chunks of the chunk registry.
// Released items go on a free list (last in, first out); a chunk goes back to
// the registry only when the pool is destroyed. Allocation and release are a
// pop and a push; nothing checks that an item came from this pool.
class FcPool {
public:
    // The item size is rounded up to a multiple of 4 (of the alignment when
    // that is larger, at most 16), and is at least a pointer, so that a free
    // item holds the link to the next. Items per chunk 0: as many as fit in
    // a 1 KB chunk after its header (one per chunk for items larger than
    // that).
    FcPool(u32 itemSize, u32 itemsPerChunk = 0, u32 alignment = 4);
    ~FcPool();
    FcPool(const FcPool&) = delete;
    FcPool& operator=(const FcPool&) = delete;

    // An item, or null when no chunk could be had.
    void* Allocate()
    {
        if (!m_freeHead && !TakeChunk()) {
            return nullptr;
        }
        void* item = m_freeHead;
        m_freeHead = FcChunkRegistry::GetLink(item);
        return item;
    }
    // Puts the item at the head of the free list; null is ignored.
    void Free(void* item)
    {
        if (item) {
            FcChunkRegistry::SetLink(item, m_freeHead);
            m_freeHead = item;
        }
    }
    // Links the items of a chunk's data in front of the free list.
    void ThreadChunk(void* chunk);

    u32 GetItemSize() const { return m_itemSize; }
    u32 GetItemsPerChunk() const { return m_itemsPerChunk; }
    // The chunks taken, in the order taken (data addresses).
    u32 GetChunkCount() const { return m_chunks.count; }
    void* GetChunk(u32 index) const { return m_chunks.items[index]; }
    // True when the address lies in one of this pool's chunks (tests).
    bool Contains(const void* address) const;

private:
    u32 ItemsIn(const void* chunk) const;
    // Takes a chunk and threads it; false when none could be had.
    bool TakeChunk();

    void* m_freeHead = nullptr;
    u32 m_itemSize;
    u32 m_itemsPerChunk;
    FcArray<void*> m_chunks; // data addresses, in the order taken
};
