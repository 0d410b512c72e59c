/*
 * Stores bytes in one heap block that is replaced by a larger one when full, so pointers from
 * Data() go stale on growth.
 */
#include "core/archive/FcByteBuffer.h"

#include "core/memory/FcHeap.h"

#include <cstring>

FcByteBuffer::~FcByteBuffer()
{
    FcHeap::Instance().Free(m_data, true);
}

bool FcByteBuffer::Reserve(u32 size)
{
    const u64 needed = u64(m_size) + size;
    if (needed <= m_capacity) {
        return true;
    }
    if (needed > 0xFFFFFFFFu) {
        return false;
    }
    // Doubles, or takes the exact need if larger: 60 bytes used of 64 plus 100 more gives 160, not
    // 128.
    u64 capacity = m_capacity ? u64(m_capacity) * 2 : 64;
    if (capacity < needed) {
        capacity = needed;
    }
    if (capacity > 0xFFFFFFFFu) {
        capacity = 0xFFFFFFFFu;
    }
    u8* data = static_cast<u8*>(FcHeap::Instance().Allocate(u32(capacity), true));
    if (!data) {
        return false;
    }
    if (m_size) {
        std::memcpy(data, m_data, m_size);
    }
    FcHeap::Instance().Free(m_data, true);
    m_data = data;
    m_capacity = u32(capacity);
    return true;
}

bool FcByteBuffer::Append(const void* bytes, u32 size)
{
    // Returns before memcpy, so bytes may be null here.
    if (size == 0) {
        return true;
    }
    if (!Reserve(size)) {
        return false;
    }
    std::memcpy(m_data + m_size, bytes, size);
    m_size += size;
    return true;
}
