/*
 * Keeps received records in two heap buffers, one open to appends while the other is read. Append
 * writes a header and the bytes at the fill mark under the lock; BeginDrain swaps the buffers and
 * resets the mark, after which ReadRecord walks the detached buffer without the lock. Until Init
 * has succeeded, appends count as drops and drains do nothing.
 */
#include "services/network/device/FcNetworkReceiveQueue.h"

#include "core/memory/FcHeap.h"
#include "services/network/NetworkBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr u32 kRecordHeader = 12;

} // namespace

FcNetworkReceiveQueue::~FcNetworkReceiveQueue()
{
    FcHeap::Instance().Free(m_write);
    FcHeap::Instance().Free(m_read);
}

bool FcNetworkReceiveQueue::Init(u32 capacity)
{
    FcHeap& heap = FcHeap::Instance();
    u8* write = static_cast<u8*>(heap.Allocate(capacity));
    u8* read = static_cast<u8*>(heap.Allocate(capacity));
    // Both new buffers must exist before the old ones are given up, so a failed Init leaves the
    // queue as it was.
    if (write == nullptr || read == nullptr) {
        heap.Free(write);
        heap.Free(read);
        return false;
    }
    heap.Free(m_write);
    heap.Free(m_read);
    m_write = write;
    m_read = read;
    m_capacity = capacity;
    m_writeSize = capacity;
    m_readSize = capacity;
    m_used = 0;
    m_drops = 0;
    return true;
}

bool FcNetworkReceiveQueue::Append(u32 kind, u32 tag, const u8* bytes, u32 size, const u8* more, u32 moreSize)
{
    platform::CriticalSectionLock lock(m_section);
    // Summed in 64 bits, so large sizes cannot wrap round and slip past the room check.
    const u64 need = u64(kRecordHeader) + size + moreSize;
    if (m_write == nullptr || (need > m_writeSize - m_used && !GrowWrite(need))) {
        ++m_drops;
        return false;
    }
    u8* at = m_write + m_used;
    StoreLittleEndian(at, kind);
    StoreLittleEndian(at + 4, tag);
    StoreLittleEndian(at + 8, size + moreSize);
    if (size != 0) {
        std::memcpy(at + kRecordHeader, bytes, size);
    }
    if (moreSize != 0) {
        std::memcpy(at + kRecordHeader + size, more, moreSize);
    }
    m_used += static_cast<u32>(need);
    return true;
}

bool FcNetworkReceiveQueue::GrowWrite(u64 need)
{
    const u64 limit = u64(m_capacity) * kGrowthLimit;
    if (u64(m_used) + need > limit) {
        return false;
    }
    // Doubling keeps growth rare. With a capacity of 1000, 900 bytes used and 300 needed, the new
    // size is max(2000, 1200) = 2000, under the limit of 64000.
    const u32 size = static_cast<u32>(std::min(limit, std::max(u64(m_writeSize) * 2, u64(m_used) + need)));
    u8* grown = static_cast<u8*>(FcHeap::Instance().Allocate(size));
    if (grown == nullptr) {
        return false;
    }
    if (m_used != 0) {
        std::memcpy(grown, m_write, m_used);
    }
    FcHeap::Instance().Free(m_write);
    m_write = grown;
    m_writeSize = size;
    return true;
}

bool FcNetworkReceiveQueue::BeginDrain(u32& end)
{
    platform::CriticalSectionLock lock(m_section);
    if (m_draining || m_write == nullptr) {
        return false;
    }
    std::swap(m_write, m_read);
    std::swap(m_writeSize, m_readSize);
    end = m_used;
    m_used = 0;
    m_drops = 0;
    m_draining = true;
    return true;
}

u32 FcNetworkReceiveQueue::ReadRecord(u32 at, sRecord& record) const
{
    const u8* header = m_read + at;
    record.kind = LoadLittleEndian<u32>(header);
    record.tag = LoadLittleEndian<u32>(header + 4);
    record.size = LoadLittleEndian<u32>(header + 8);
    record.bytes = header + kRecordHeader;
    // Records lie end to end without padding: one at 0 with 5 bytes puts the next at 17.
    return at + kRecordHeader + record.size;
}
