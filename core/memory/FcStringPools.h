#pragma once

#include "core/CoreTypes.h"
#include "core/memory/FcPool.h"

// The string allocator: one pool for the headers of string representations
// and sixteen for character buffers of 4, 8 ... 64 bytes, so that making and
// dropping short strings never reaches the heap. A buffer of b bytes (1 to
// 64) belongs to character pool (b - 1) / 4; a larger one, or one whose pool
// could not be made, comes from the heap. Both directions follow the same
// rule, so a buffer always goes back where it came from.
class FcStringPools {
public:
    static constexpr u32 kCharacterPoolCount = 16;
    static constexpr u32 kLargestPooledBuffer = 64;
    // A representation header: character pointer, length, reference count.
    static constexpr u32 kHeaderSize = u32(sizeof(void*)) + 8;

    // The process's string allocator, made on first use and kept for the
    // whole run: static strings of any file may be released while the
    // program exits, after a destructor of this allocator would have run.
    static FcStringPools& Instance();

    // The header pool is made at once; the character pools by Create.
    FcStringPools();
    ~FcStringPools();
    FcStringPools(const FcStringPools&) = delete;
    FcStringPools& operator=(const FcStringPools&) = delete;

    // Makes the sixteen character pools in order of size; one whose
    // allocation fails stays null.
    void Create();
    // Destroys and releases the character pools.
    void Destroy();

    void* AllocateHeader() { return m_headerPool.Allocate(); }
    void FreeHeader(void* header) { m_headerPool.Free(header); }
    // Null when neither the pool nor the heap has room.
    void* AllocateBuffer(u32 bytes);
    // bytes must be the size the buffer was asked with.
    void FreeBuffer(void* buffer, u32 bytes);

    FcPool& GetHeaderPool() { return m_headerPool; }
    // Null for a pool that does not exist.
    FcPool* GetCharacterPool(u32 index) const;
    // The character pool of a buffer size, or kCharacterPoolCount for none.
    static u32 GetPoolIndexOf(u32 bytes);

private:
    FcPool m_headerPool;
    FcPool* m_characterPools[kCharacterPoolCount] = {};
};
