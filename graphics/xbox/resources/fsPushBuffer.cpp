/*
 * Builds, shares, frees and stores the index list that draws a strip. Build copies the caller's
 * indices into a new block with a share counter of 1; copies point to the same block and raise the
 * counter, and Release lowers it. Reading goes through a temporary array and then Build, so a
 * loaded buffer meets the same limits as one built by code.
 */
#include "graphics/xbox/resources/fsPushBuffer.h"

#include "core/archive/FiInputArchive.h"
#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"
#include "core/memory/FcHeap.h"
#include "core/memory/FcPhysicalHeap.h"

#include <cstring>
#include <new>

fsPushBuffer::fsPushBuffer(const fsPushBuffer& other)
{
    Share(other);
}

fsPushBuffer& fsPushBuffer::operator=(const fsPushBuffer& other)
{
    // Releasing first on self-assignment could free the block that is about to be shared.
    if (this != &other) {
        Release();
        Share(other);
    }
    return *this;
}

fsPushBuffer::~fsPushBuffer()
{
    Release();
}

void fsPushBuffer::Share(const fsPushBuffer& other)
{
    m_block = other.m_block;
    m_indices = other.m_indices;
    m_indexCount = other.m_indexCount;
    m_size = other.m_size;
    m_physical = other.m_physical;
    m_shares = other.m_shares;
    if (m_shares != nullptr) {
        ++*m_shares;
    }
}

u32 fsPushBuffer::CommandSize(u32 indexCount)
{
    // Three indices take 2 words and 1 method word: 16 + 8 + 4 = 28 bytes. With 4,095 indices
    // there are 2,048 words, one too many for a single method word, so the size is 16 + 8,192 + 8
    // = 8,216. The sums use 64 bits so that they cannot wrap before the clamp.
    const u64 words = (static_cast<u64>(indexCount) + 1) / 2;
    const u64 methods = (words + 2046) / 2047;
    const u64 size = 16 + 4 * words + 4 * methods;
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(size);
}

void fsPushBuffer::Release()
{
    // An empty buffer has no counter, so releasing it again does nothing. m_physical must still
    // name the heap that gave the block.
    if (m_shares != nullptr && --*m_shares == 0) {
        if (m_physical) {
            if (FcPhysicalHeap* heap = FcPhysicalHeap::GetInstance()) {
                heap->Free(m_block, FcPhysicalHeap::kTypeBuffers);
            }
        } else {
            FcHeap::Instance().Free(m_block, true);
        }
        delete m_shares;
    }
    m_block = nullptr;
    m_indices = nullptr;
    m_indexCount = 0;
    m_size = 0;
    m_physical = false;
    m_shares = nullptr;
}

bool fsPushBuffer::Build(u32 indexCount, const u16* indices)
{
    // The old share goes first, so a failed build leaves the buffer empty. The indices passed in
    // must therefore not lie in this buffer's own block.
    Release();
    // The upper bound keeps the byte count of the indices below 2^31 and the command size plus 4
    // within 32 bits.
    if (indices == nullptr || indexCount < 3 || indexCount > 0x7FFFFFFFu / 2) {
        return false;
    }
    const u32 size = CommandSize(indexCount);
    u8* block = nullptr;
    u16* commands = nullptr;
    bool physical = false;
    // The limit falls between 1,260 indices (2,540 bytes, engine memory) and 1,261 (2,544 bytes,
    // physical memory).
    if (TakesPhysicalMemory(size) && FcPhysicalHeap::GetInstance() != nullptr) {
        block = static_cast<u8*>(FcPhysicalHeap::GetInstance()->Allocate(size, 4, FcPhysicalHeap::kTypeBuffers));
        physical = block != nullptr;
        commands = reinterpret_cast<u16*>(block);
    }
    // Also reached when the physical heap is absent or could not supply the block.
    if (block == nullptr) {
        // Engine memory: the size and 4 more, the commands aligned to 4.
        block = static_cast<u8*>(FcHeap::Instance().Allocate(size + 4, true));
        if (block != nullptr) {
            const uintptr_t address = reinterpret_cast<uintptr_t>(block);
            // An address ending in binary 01 is moved up by 3, an aligned one by 0. The 4 extra
            // bytes cover the largest shift, and m_block keeps the unshifted address for Free.
            commands = reinterpret_cast<u16*>(block + ((4 - (address & 3)) & 3));
        }
    }
    u32* shares = block != nullptr ? new (std::nothrow) u32(1) : nullptr;
    // Covers a missing block as well as a missing counter; in the second case the block goes back
    // to the heap it came from.
    if (shares == nullptr) {
        if (physical) {
            FcPhysicalHeap::GetInstance()->Free(block, FcPhysicalHeap::kTypeBuffers);
        } else if (block != nullptr) {
            FcHeap::Instance().Free(block, true);
        }
        return false;
    }
    std::memcpy(commands, indices, static_cast<size_t>(indexCount) * sizeof(u16));
    m_block = block;
    m_indices = commands;
    m_indexCount = indexCount;
    m_size = size;
    m_physical = physical;
    m_shares = shares;
    return true;
}

u16 fsPushBuffer::GetLargestIndex() const
{
    u16 largest = 0;
    for (u32 i = 0; i < m_indexCount; ++i) {
        largest = m_indices[i] > largest ? m_indices[i] : largest;
    }
    return largest;
}

FiOutputArchive& Write(FiOutputArchive& archive, const fsPushBuffer& buffer)
{
    archive.BeginBlock("fsPushBuffer");
    archive.Nat32(buffer.GetIndexCount());
    archive.Nat16Array(buffer.GetIndices(), buffer.GetIndexCount());
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, fsPushBuffer& buffer)
{
    if (!archive.BeginBlock("fsPushBuffer")) {
        return archive;
    }
    buffer.Release();
    u32 count = 0;
    archive.FieldName(nullptr);
    archive.Nat32(&count);
    // A stored count of 0 is valid and leaves the buffer empty, whereas 1 or 2 indices fail later
    // in Build.
    if (count == 0 || !CheckReadCount(archive, count)) {
        archive.EndBlock();
        return archive;
    }
    u16* indices = static_cast<u16*>(FcHeap::Instance().Allocate(count * 2, true));
    if (indices == nullptr) {
        archive.Fail("fsPushBuffer: no memory for the indices");
        archive.EndBlock();
        return archive;
    }
    archive.Nat16Array(indices, count);
    if (!archive.Failed() && !buffer.Build(count, indices)) {
        archive.Fail("fsPushBuffer: the strip cannot be compiled (fewer than three indices, or no memory)");
    }
    // Build made its own copy, so the temporary array is freed on success and failure alike.
    FcHeap::Instance().Free(indices, true);
    archive.EndBlock();
    return archive;
}
