/*
 * Manages a fixed array of block descriptors, handing out the lowest free one each time. Allocate
 * moves the cursor up to the next unused descriptor and Free moves it back down, so everything
 * below the cursor is in use. Init and Reset release the array, after which earlier descriptor
 * pointers are no longer valid.
 */
#include "core/memory/FcDescriptorPool.h"

#include "core/memory/FcHeap.h"

#include <new>

FcDescriptorPool::~FcDescriptorPool()
{
    Reset();
}

void FcDescriptorPool::Reset()
{
    FcHeap::Instance().Free(m_array, true);
    m_array = m_cursor = m_end = m_limit = nullptr;
}

bool FcDescriptorPool::Init(u32 count)
{
    Reset();
    if (count == 0) {
        return true;
    }
    // Keeps the byte count below from wrapping in 32 bits.
    if (count > 0xFFFFFFFFu / sizeof(FsBlockDescriptor)) {
        return false;
    }
    void* block = FcHeap::Instance().Allocate(count * u32(sizeof(FsBlockDescriptor)), true);
    if (!block) {
        return false;
    }
    m_array = static_cast<FsBlockDescriptor*>(block);
    for (u32 i = 0; i < count; ++i) {
        new (&m_array[i]) FsBlockDescriptor{0, 0};
        m_array[i].SetPrev(kNone);
        m_array[i].SetNext(kNone);
    }
    m_cursor = m_array;
    m_end = m_array + count;
    // With a count of 5000 the limit is 4095, so indices 0 to 4094 are handed out while GetCount
    // still reports 5000.
    m_limit = m_array + (count < kNone ? count : kNone);
    return true;
}

FsBlockDescriptor* FcDescriptorPool::Allocate()
{
    if (m_cursor == m_limit) {
        return nullptr;
    }
    FsBlockDescriptor* taken = m_cursor;
    // With 0 to 4 in use, freeing 2 puts the cursor there; the next call takes 2 and skips 3 and
    // 4.
    do {
        ++m_cursor;
    } while (m_cursor != m_limit && m_cursor->IsInUse());
    taken->word0 |= FsBlockDescriptor::kInUse;
    taken->SetPrev(kNone);
    taken->SetNext(kNone);
    return taken;
}

void FcDescriptorPool::Free(FsBlockDescriptor* descriptor)
{
    if (!descriptor || descriptor < m_array || descriptor >= m_limit) {
        return;
    }
    descriptor->word0 &= ~FsBlockDescriptor::kInUse;
    if (descriptor < m_cursor) {
        m_cursor = descriptor;
    }
}

FsBlockDescriptor* FcDescriptorPool::At(u32 index) const
{
    if (index == kNone || index >= GetCount()) {
        return nullptr;
    }
    return m_array + index;
}

u32 FcDescriptorPool::IndexOf(const FsBlockDescriptor* descriptor) const
{
    return descriptor ? static_cast<u32>(descriptor - m_array) : kNone;
}

u32 FcDescriptorPool::GetUsedCount() const
{
    u32 used = 0;
    for (const FsBlockDescriptor* d = m_array; d != m_limit; ++d) {
        used += d->IsInUse() ? 1 : 0;
    }
    return used;
}
