/*
 * Hands out memory chunks by size class and keeps returned ones on a free list for each class.
 * GetChunk takes from the list first and goes to the heap only when it is empty or the request is
 * oversized. The class written in front of the data when a chunk is made tells ReturnChunk where
 * it belongs, so users must leave those four bytes alone.
 */
#include "core/memory/FcChunkRegistry.h"

#include "core/memory/FcHeap.h"

#include <cstring>
#include <new>

namespace {

// Padding, header, data: the data starts 16 bytes into the heap block.
constexpr u32 kPadding = 12;
constexpr u32 kDataOffset = kPadding + FcChunkRegistry::kHeaderSize;

u8* BlockOf(void* data)
{
    return static_cast<u8*>(data) - kDataOffset;
}

} // namespace

FcChunkRegistry& FcChunkRegistry::Instance()
{
    // Never destroyed: see the class comment.
    alignas(FcChunkRegistry) static u8 storage[sizeof(FcChunkRegistry)];
    static FcChunkRegistry* registry = [] {
        // The heap's instance is requested before the registry is constructed, since the
        // registry's chunks come from it.
        FcHeap::Instance();
        return new (storage) FcChunkRegistry;
    }();
    return *registry;
}

u32 FcChunkRegistry::GetClassOf(u32 size)
{
    // Widened to 64 bits so that adding the header cannot wrap. 1020 bytes still fit class 0; 1021
    // need class 1.
    const u64 needed = u64(size) + kHeaderSize;
    for (u32 i = 0; i < kClassCount; ++i) {
        if (needed <= GetClassSize(i)) {
            return i;
        }
    }
    return kOversized;
}

u32 FcChunkRegistry::GetHeader(const void* data)
{
    u32 header;
    std::memcpy(&header, static_cast<const u8*>(data) - kHeaderSize, 4);
    return header;
}

u32 FcChunkRegistry::GetDataSize(const void* data)
{
    const u32 header = GetHeader(data);
    return header < kClassCount ? GetClassSize(header) - kHeaderSize : 0;
}

void* FcChunkRegistry::GetChunk(u32 size)
{
    const u32 index = GetClassOf(size);
    void* data = nullptr;
    if (index != kOversized && m_free[index]) {
        data = m_free[index];
        // The link lies in the data, not the header, so the class is still in place and need not
        // be rewritten. The data is not cleared.
        m_free[index] = GetLink(data);
        return data;
    }
    u64 blockSize = 0;
    if (index != kOversized) {
        blockSize = GetClassSize(index);
    } else {
        blockSize = kSmallestChunk;
        // 600000 bytes double up to a block of 1048576.
        while (blockSize < u64(size) + kHeaderSize) {
            blockSize <<= 1;
        }
    }
    // The heap takes a 32-bit size; a request that rounds up to 4 GB ends here.
    if (blockSize + kPadding > 0xFFFFFFFFu) {
        return nullptr;
    }
    u8* block = static_cast<u8*>(FcHeap::Instance().Allocate(u32(blockSize + kPadding), true));
    if (!block) {
        return nullptr;
    }
    std::memset(block, 0, kPadding);
    std::memcpy(block + kPadding, &index, 4);
    m_heldChunks += index != kOversized ? 1 : 0;
    return block + kDataOffset;
}

void FcChunkRegistry::ReturnChunk(void* data)
{
    if (!data) {
        return;
    }
    const u32 index = GetHeader(data);
    if (index >= kClassCount) {
        FcHeap::Instance().Free(BlockOf(data), true);
        return;
    }
    // The last chunk returned is the first reused.
    SetLink(data, m_free[index]);
    m_free[index] = data;
}

void FcChunkRegistry::FreeAll()
{
    for (void*& head : m_free) {
        while (head) {
            // The link is read before the block that holds it is freed.
            void* next = GetLink(head);
            FcHeap::Instance().Free(BlockOf(head), true);
            --m_heldChunks;
            head = next;
        }
    }
}

u32 FcChunkRegistry::GetFreeCount(u32 classIndex) const
{
    u32 count = 0;
    for (void* data = classIndex < kClassCount ? m_free[classIndex] : nullptr; data; data = GetLink(data)) {
        ++count;
    }
    return count;
}
