/*
 * Cuts registry chunks into equal items and threads them onto a free list whose links lie inside
 * the free items themselves. TakeChunk runs when that list is empty, records the chunk for the
 * destructor and passes it to ThreadChunk. Items must no longer be used once the pool is
 * destroyed.
 */
#include "core/memory/FcPool.h"

#include "core/memory/FcChunkRegistry.h"


namespace {

// Room in a default (1 KB) chunk after its header.
constexpr u32 kDefaultRoom = FcChunkRegistry::kSmallestChunk - FcChunkRegistry::kHeaderSize;

} // namespace

FcPool::FcPool(u32 itemSize, u32 itemsPerChunk, u32 alignment)
    : m_itemsPerChunk(itemsPerChunk)
{
    u64 unit = 4;
    // Doubles up to 16 at most, so an alignment of 12 gives a unit of 16; a 20-byte item then
    // takes 32 bytes.
    while (unit < alignment && unit < 16) {
        unit <<= 1;
    }
    u64 size = itemSize < sizeof(void*) ? sizeof(void*) : itemSize;
    size = (size + unit - 1) / unit * unit;
    m_itemSize = size > 0xFFFFFFF0u ? 0xFFFFFFF0u : u32(size);
    FcChunkRegistry::Instance();
}

FcPool::~FcPool()
{
    FcChunkRegistry& registry = FcChunkRegistry::Instance();
    for (void* chunk : m_chunks) {
        registry.ReturnChunk(chunk);
    }
}

u32 FcPool::ItemsIn(const void* chunk) const
{
    if (m_itemsPerChunk != 0) {
        return m_itemsPerChunk;
    }
    const u32 room = FcChunkRegistry::GetDataSize(chunk);
    // An oversized chunk was asked for exactly one large item.
    return room ? room / m_itemSize : 1;
}

bool FcPool::TakeChunk()
{
    u64 bytes = u64(m_itemSize) * m_itemsPerChunk;
    // Otherwise a per-chunk count of 0 leaves bytes at 0, and the registry chooses the chunk size.
    if (m_itemsPerChunk == 0 && m_itemSize > kDefaultRoom) {
        bytes = m_itemSize;
    }
    if (bytes > 0xFFFFFFFFu - FcChunkRegistry::kHeaderSize) {
        return false;
    }
    FcChunkRegistry& registry = FcChunkRegistry::Instance();
    void* chunk = registry.GetChunk(u32(bytes));
    if (!chunk) {
        return false;
    }
    // An unrecorded chunk would never reach the destructor's loop, so it goes back at once.
    if (!m_chunks.Add(chunk)) {
        registry.ReturnChunk(chunk);
        return false;
    }
    ThreadChunk(chunk);
    return true;
}

void FcPool::ThreadChunk(void* chunk)
{
    const u32 count = ItemsIn(chunk);
    if (count == 0) {
        return;
    }
    u8* first = static_cast<u8*>(chunk);
    u8* item = first;
    for (u32 k = 1; k < count; ++k) {
        FcChunkRegistry::SetLink(item, item + m_itemSize);
        item += m_itemSize;
    }
    // The last item leads to the old list, so the new items are handed out first, in address
    // order.
    FcChunkRegistry::SetLink(item, m_freeHead);
    m_freeHead = first;
}

bool FcPool::Contains(const void* address) const
{
    const u8* p = static_cast<const u8*>(address);
    for (const void* chunk : m_chunks) {
        const u8* start = static_cast<const u8*>(chunk);
        if (p >= start && p < start + u64(ItemsIn(start)) * m_itemSize) {
            return true;
        }
    }
    return false;
}
