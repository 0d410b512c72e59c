#include "core/memory/FcBlockArena.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QV_ARENA_CHECKED 1
#else
#define QV_ARENA_CHECKED 0
#endif

namespace {

constexpr u32 kAlign = 16;

u32 RoundUp(u32 size)
{
    return (size + kAlign - 1) & ~(kAlign - 1);
}

#if QV_ARENA_CHECKED
// Under the address sanitizer every block carries a poisoned prefix that
// holds its size and keeps it apart from the block before, so overruns,
// use after free and double frees of arena blocks are reported as they are
// for the host's blocks.
constexpr u32 kPrefix = kAlign;

__attribute__((no_sanitize_address)) u32 ReadPrefix(const u8* block)
{
    u32 size = 0;
    std::memcpy(&size, block - kPrefix, sizeof(size));
    return size;
}

__attribute__((no_sanitize_address)) void WritePrefix(u8* block, u32 size)
{
    std::memcpy(block - kPrefix, &size, sizeof(size));
}
#else
constexpr u32 kPrefix = 0;
#endif

} // namespace


FcBlockArena::~FcBlockArena()
{
    while (m_spare != nullptr) {
        sChunk* chunk = m_spare;
        m_spare = reinterpret_cast<sChunk*>(chunk->next);
#if QV_ARENA_CHECKED
        ASAN_UNPOISON_MEMORY_REGION(chunk->First(), chunk->end - chunk->First());
#endif
        std::free(chunk);
    }
    m_spareCount = 0;
    if (m_chunkCount == 0) {
        std::free(m_chunks);
        m_chunks = nullptr;
        m_chunkCapacity = 0;
    }
}

FcBlockArena::sChunk* FcBlockArena::FindChunk(const void* block) const
{
    if (m_chunkCount == 0) {
        return nullptr;
    }
    const std::less<const void*> before;
    const u8* address = static_cast<const u8*>(block);
    // Most releases are of the host's blocks: one test tells them apart when
    // they lie outside every chunk.
    if (before(address, m_chunks[0]->First()) || !before(address, m_chunks[m_chunkCount - 1]->end)) {
        return nullptr;
    }
    if (m_lastFound != nullptr && !before(address, m_lastFound->First()) && before(address, m_lastFound->end)) {
        return m_lastFound;
    }
    // The last chunk that starts at or before the address.
    u32 low = 0;
    u32 high = m_chunkCount;
    while (high - low > 1) {
        const u32 middle = low + (high - low) / 2;
        if (before(address, reinterpret_cast<const u8*>(m_chunks[middle]))) {
            high = middle;
        } else {
            low = middle;
        }
    }
    sChunk* chunk = m_chunks[low];
    if (before(address, chunk->First()) || !before(address, chunk->end)) {
        return nullptr;
    }
    m_lastFound = chunk;
    return chunk;
}

FcBlockArena::sChunk* FcBlockArena::NewChunk()
{
    if (m_chunkCount == m_chunkCapacity) {
        const u32 capacity = m_chunkCapacity != 0 ? m_chunkCapacity * 2 : 64;
        void* grown = std::realloc(m_chunks, sizeof(sChunk*) * capacity);
        if (grown == nullptr) {
            return nullptr;
        }
        m_chunks = static_cast<sChunk**>(grown);
        m_chunkCapacity = capacity;
    }
    sChunk* chunk = m_spare;
    if (chunk != nullptr) {
        m_spare = reinterpret_cast<sChunk*>(chunk->next);
        --m_spareCount;
    } else {
        void* memory = std::malloc(kChunkSize);
        if (memory == nullptr) {
            return nullptr;
        }
        chunk = static_cast<sChunk*>(memory);
        chunk->end = static_cast<u8*>(memory) + kChunkSize;
#if QV_ARENA_CHECKED
        ASAN_POISON_MEMORY_REGION(chunk->First(), chunk->end - chunk->First());
#endif
    }
    chunk->next = chunk->First() + kPrefix;
    chunk->live = 0;
    chunk->carving = true;

    // Kept in address order.
    const std::less<const void*> before;
    u32 at = m_chunkCount;
    while (at > 0 && before(chunk, m_chunks[at - 1])) {
        m_chunks[at] = m_chunks[at - 1];
        --at;
    }
    m_chunks[at] = chunk;
    ++m_chunkCount;
    return chunk;
}

void FcBlockArena::Remove(sChunk* chunk)
{
    u32 at = 0;
    while (at < m_chunkCount && m_chunks[at] != chunk) {
        ++at;
    }
    if (at == m_chunkCount) {
        return;
    }
    std::memmove(m_chunks + at, m_chunks + at + 1, sizeof(sChunk*) * (m_chunkCount - at - 1));
    --m_chunkCount;
    if (m_lastFound == chunk) {
        m_lastFound = nullptr;
    }
    if (m_spareCount < kSpareChunks) {
        // Its blocks are all poisoned again already.
        chunk->next = reinterpret_cast<u8*>(m_spare);
        m_spare = chunk;
        ++m_spareCount;
        return;
    }
#if QV_ARENA_CHECKED
    ASAN_UNPOISON_MEMORY_REGION(chunk->First(), chunk->end - chunk->First());
#endif
    std::free(chunk);
}

void FcBlockArena::Retire(sChunk* chunk)
{
    chunk->carving = false;
    if (chunk->live == 0) {
        Remove(chunk);
    }
}

void FcBlockArena::Close()
{
    if (m_depth == 0 || --m_depth != 0) {
        return;
    }
    if (m_current != nullptr) {
        sChunk* chunk = m_current;
        m_current = nullptr;
        Retire(chunk);
    }
}

void* FcBlockArena::Allocate(u32 size)
{
    if (m_depth == 0 || size > kLargestBlock) {
        return nullptr;
    }
    const u32 step = RoundUp(size != 0 ? size : 1) + kPrefix;
    if (m_current == nullptr || static_cast<u32>(m_current->end - m_current->next) < step) {
        if (m_current != nullptr) {
            sChunk* full = m_current;
            m_current = nullptr;
            Retire(full);
        }
        m_current = NewChunk();
        if (m_current == nullptr) {
            return nullptr;
        }
    }
    u8* block = m_current->next;
    m_current->next += step;
    ++m_current->live;
#if QV_ARENA_CHECKED
    // A block of 0 bytes still has one that may be looked at.
    const u32 usable = size != 0 ? size : 1;
    WritePrefix(block, usable);
    ASAN_UNPOISON_MEMORY_REGION(block, usable);
#endif
    return block;
}

bool FcBlockArena::Free(void* block)
{
    sChunk* chunk = block != nullptr ? FindChunk(block) : nullptr;
    if (chunk == nullptr) {
        return false;
    }
#if QV_ARENA_CHECKED
    // A block freed twice is poisoned already: touching it reports that.
    [[maybe_unused]] volatile u8 probe = *static_cast<volatile u8*>(block);
    ASAN_POISON_MEMORY_REGION(block, ReadPrefix(static_cast<u8*>(block)));
#endif
    if (--chunk->live != 0) {
        return true;
    }
    if (chunk->carving) {
        // Nothing in it lives: carving starts again at its beginning.
        chunk->next = chunk->First() + kPrefix;
    } else {
        Remove(chunk);
    }
    return true;
}
