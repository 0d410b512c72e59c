#pragma once

#include "core/CoreTypes.h"

#include <cstring>

// The process's chunks for block pools: ten size classes, class i holding
// chunks of 1024 << i bytes (1 KB to 512 KB). A pool that is destroyed gives
// its chunks back here, and they are kept for the next pool that asks for
// the same class, so the churn of pools never fragments the engine heap.
//
// A chunk's data follows a 32-bit header that holds its class, or kOversized
// for a chunk above 512 KB taken straight from the heap (its size the
// smallest power of two that holds the request and the header). On the host
// the header is preceded by 12 bytes of padding so that the data starts on a
// 16-byte boundary, like every heap block; the class sizes and the room they
// give (class size - 4 bytes) are as on the console.
class FcChunkRegistry {
public:
    static constexpr u32 kClassCount = 10;
    static constexpr u32 kSmallestChunk = 1024;
    static constexpr u32 kHeaderSize = 4;
    static constexpr u32 kOversized = 0xFFFFFFFFu;

    // Made on first use and kept for the whole run: strings and pools of
    // static objects may still give memory back while the program exits.
    static FcChunkRegistry& Instance();

    // The data of a chunk with room for size bytes (0 chooses class 0): a
    // kept chunk of the class when there is one, else a new heap block.
    // Null when the heap has no room.
    void* GetChunk(u32 size);
    // Keeps a chunk on its class's free list; an oversized one goes back to
    // the heap. Null is ignored.
    void ReturnChunk(void* data);
    // Releases every kept chunk to the heap.
    void FreeAll();

    static u32 GetClassSize(u32 classIndex) { return kSmallestChunk << classIndex; }
    // The class that holds size bytes after the header, or kOversized.
    static u32 GetClassOf(u32 size);
    // The header of a chunk: its class or kOversized.
    static u32 GetHeader(const void* data);
    // Bytes of data in a class chunk; 0 for an oversized one.
    static u32 GetDataSize(const void* data);

    // The link to the next free chunk or pool item, kept in the first bytes
    // of a free one; they may sit on 4-byte boundaries, so it is copied.
    static void* GetLink(const void* memory)
    {
        void* next;
        std::memcpy(&next, memory, sizeof(next));
        return next;
    }
    static void SetLink(void* memory, void* next) { std::memcpy(memory, &next, sizeof(next)); }

    // Chunks kept on a class's free list.
    u32 GetFreeCount(u32 classIndex) const;
    // Class chunks taken from the heap and not yet given back to it, in
    // pools or kept here: the pools' high-water mark, which never falls
    // while the process runs (short of FreeAll).
    u32 GetHeldChunks() const { return m_heldChunks; }

private:
    FcChunkRegistry() = default;

    void* m_free[kClassCount] = {};
    u32 m_heldChunks = 0;
};
