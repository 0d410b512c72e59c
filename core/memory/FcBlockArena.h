#pragma once

#include "core/CoreTypes.h"

#include <cstddef>

// Small blocks carved one after another from large chunks, for the many
// objects, names and arrays a file load makes at once: a load hands out
// hundreds of thousands of them, and the host allocator's search through
// the blocks the last load freed costs more than the load itself.
//
// Every block is still freed on its own: a chunk counts the blocks it holds
// and is given up once the last of them is freed and no load carves from it
// any more. Given-up chunks are kept for the next load, up to kSpareChunks
// of them (the host would hand back fresh pages, and touching them costs a
// load as much again); beyond that they go back to the host. Blocks are 16-byte aligned and never moved. A
// chunk stays as long as any of its blocks lives, so blocks that outlive
// the rest of their load hold the whole chunk.
//
// The arena hands out blocks only between Open and Close (loads nest: only
// the outermost Close stops it). Free recognises its blocks by address, so
// the heap can route every release through it. One thread, no lock, like
// the heap it serves.
class FcBlockArena {
public:
    FcBlockArena() = default;
    // Returns the spare chunks, and the chunk list when no block lives. A
    // chunk that still holds blocks stays, and with it what finds it: blocks
    // may be freed while the program exits, after the heap's arena is gone.
    ~FcBlockArena();
    FcBlockArena(const FcBlockArena&) = delete;
    FcBlockArena& operator=(const FcBlockArena&) = delete;

    // Larger requests go to the host allocator.
    static constexpr u32 kLargestBlock = 256;
    static constexpr u32 kChunkSize = 256 * 1024;
    static constexpr u32 kSpareChunks = 256;
    static constexpr u32 kWriteAhead = 1024;

    void Open() { ++m_depth; }
    // The outermost close retires the chunk being carved (returned at once
    // when nothing in it lives).
    void Close();
    bool IsOpen() const { return m_depth != 0; }

    // A block of size bytes (1 to kLargestBlock) while open; null when
    // closed, for a larger size, or when no chunk could be had.
    void* Allocate(u32 size);
    // Allocate's common case, inline for the heap's every request: a block
    // from the chunk being carved when it has room; null otherwise (also
    // when closed, for a larger size, and under the address sanitizer,
    // whose poisoned prefixes Allocate writes), and then Allocate decides.
    void* CarveFromCurrent(u32 size)
    {
#if defined(__SANITIZE_ADDRESS__)
        return nullptr;
#else
        if (m_current == nullptr || size > kLargestBlock) {
            return nullptr;
        }
        const u32 step = (size + 15u) & ~15u;
        if (step == 0 || static_cast<u32>(m_current->end - m_current->next) < step) {
            return nullptr;
        }
        u8* block = m_current->next;
        m_current->next += step;
        ++m_current->live;
        // The blocks carved next are written at once: their lines are
        // asked for ahead, for writing (within the chunk or just past it).
        __builtin_prefetch(block + kWriteAhead, 1, 3);
        return block;
#endif
    }
    // True (and the block released) when the block is one of the arena's;
    // false, with nothing done, for any other address.
    bool Free(void* block);
    bool Owns(const void* block) const { return FindChunk(block) != nullptr; }

    // Chunks held now (tests).
    u32 GetChunkCount() const { return m_chunkCount; }
    u32 GetSpareCount() const { return m_spareCount; }

private:
    struct sChunk {
        u8* next;     // where the next block is carved
        u8* end;      // the end of the chunk's memory
        u32 live;     // blocks handed out and not yet freed
        bool carving; // blocks are still carved from it
        u8* First() { return reinterpret_cast<u8*>(this) + ((sizeof(sChunk) + 15u) & ~std::size_t(15)); }
    };

    sChunk* FindChunk(const void* block) const;
    sChunk* NewChunk();
    void Retire(sChunk* chunk);
    void Remove(sChunk* chunk);

    u32 m_depth = 0;
    // The chunk being carved; only ever set while open.
    sChunk* m_current = nullptr;
    // Held chunks in address order, for finding a block's chunk.
    sChunk** m_chunks = nullptr;
    u32 m_chunkCount = 0;
    u32 m_chunkCapacity = 0;
    // The chunk the last look-up found: blocks are mostly freed in runs
    // from one chunk (a tree torn down in the order it was loaded).
    mutable sChunk* m_lastFound = nullptr;
    sChunk* m_spare = nullptr; // given-up chunks, linked through next
    u32 m_spareCount = 0;
};
