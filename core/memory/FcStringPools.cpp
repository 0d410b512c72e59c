/*
 * Routes string buffers by byte count to a small-size pool or the heap. Allocation and release
 * repeat the same lookup instead of marking the buffer, so the set of pools must not change while
 * buffers are out.
 */
#include "core/memory/FcStringPools.h"

#include "core/memory/FcHeap.h"

#include <new>

FcStringPools& FcStringPools::Instance()
{
    // Never destroyed: see the class comment.
    alignas(FcStringPools) static u8 storage[sizeof(FcStringPools)];
    static FcStringPools* pools = [] {
        FcStringPools* made = new (storage) FcStringPools;
        made->Create();
        return made;
    }();
    return *pools;
}

FcStringPools::FcStringPools()
    : m_headerPool(kHeaderSize, 0, alignof(void*))
{
}

FcStringPools::~FcStringPools()
{
    Destroy();
}

void FcStringPools::Create()
{
    for (u32 i = 0; i < kCharacterPoolCount; ++i) {
        // Pools already made are kept, so a repeated call fills only the gaps.
        if (m_characterPools[i]) {
            continue;
        }
        void* memory = FcHeap::Instance().Allocate(sizeof(FcPool));
        m_characterPools[i] = memory ? new (memory) FcPool(4 * (i + 1), 0) : nullptr;
    }
}

void FcStringPools::Destroy()
{
    for (FcPool*& pool : m_characterPools) {
        if (pool) {
            pool->~FcPool();
            FcHeap::Instance().Free(pool);
            pool = nullptr;
        }
    }
}

u32 FcStringPools::GetPoolIndexOf(u32 bytes)
{
    // 5 bytes give index 1 and 64 give 15; 0 is excluded because bytes - 1 would wrap.
    return (bytes != 0 && bytes <= kLargestPooledBuffer) ? (bytes - 1) / 4 : kCharacterPoolCount;
}

FcPool* FcStringPools::GetCharacterPool(u32 index) const
{
    return index < kCharacterPoolCount ? m_characterPools[index] : nullptr;
}

void* FcStringPools::AllocateBuffer(u32 bytes)
{
    if (FcPool* pool = GetCharacterPool(GetPoolIndexOf(bytes))) {
        // An exhausted pool yields null without trying the heap, since FreeBuffer would push a
        // heap block onto the pool's list.
        return pool->Allocate();
    }
    return FcHeap::Instance().Allocate(bytes, true);
}

void FcStringPools::FreeBuffer(void* buffer, u32 bytes)
{
    if (FcPool* pool = GetCharacterPool(GetPoolIndexOf(bytes))) {
        pool->Free(buffer);
        return;
    }
    FcHeap::Instance().Free(buffer, true);
}
