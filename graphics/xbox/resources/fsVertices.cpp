/*
 * Allocates, shares, frees and stores vertex bytes. Copies point to the same bytes and a common
 * share counter, so writing through one copy shows in the others. Each record also remembers which
 * heap the bytes came from, since they must return there. Release detaches the record from the
 * stream cache before the bytes can go away.
 */
#include "graphics/xbox/resources/fsVertices.h"

#include "core/archive/FiInputArchive.h"
#include "core/archive/FiOutputArchive.h"
#include "core/containers/FcArray.h"
#include "core/memory/FcHeap.h"
#include "core/memory/FcPhysicalHeap.h"
#include "graphics/xbox/renderer/fcStreamCache.h"

#include <cstring>
#include <new>

namespace {

// Sets physical to the heap that really supplied the bytes; FreeVertexBytes needs that same value.
// If the physical heap is absent or has no room, the engine heap is tried.
u8* AllocateVertexBytes(u32 size, bool& physical)
{
    if (FcPhysicalHeap* heap = FcPhysicalHeap::GetInstance()) {
        physical = true;
        if (void* p = heap->Allocate(size, 1, FcPhysicalHeap::kTypeVertices)) {
            return static_cast<u8*>(p);
        }
    }
    physical = false;
    return static_cast<u8*>(FcHeap::Instance().Allocate(size, true));
}

void FreeVertexBytes(u8* bytes, bool physical)
{
    // Resize passes null here when the allocation itself failed.
    if (bytes == nullptr) {
        return;
    }
    if (physical) {
        if (FcPhysicalHeap* heap = FcPhysicalHeap::GetInstance()) {
            heap->Free(bytes, FcPhysicalHeap::kTypeVertices);
        }
    } else {
        FcHeap::Instance().Free(bytes, true);
    }
}

} // namespace

fsVertices::fsVertices(const fsVertices& other)
{
    Share(other);
}

fsVertices& fsVertices::operator=(const fsVertices& other)
{
    if (this != &other) {
        Release();
        Share(other);
    }
    return *this;
}

fsVertices::~fsVertices()
{
    Release();
}

void fsVertices::Share(const fsVertices& other)
{
    count = other.count;
    stride = other.stride;
    bytes = other.bytes;
    m_shares = other.m_shares;
    m_physical = other.m_physical;
    if (m_shares != nullptr) {
        ++*m_shares;
    }
}

void fsVertices::Release()
{
    // Unbinding comes first, while the bytes still exist, and happens even if other copies keep
    // them alive.
    fcStreamCache::Get().UnbindAll(this);
    if (m_shares != nullptr && --*m_shares == 0) {
        FreeVertexBytes(bytes, m_physical);
        delete m_shares;
    }
    // Count and stride are left as they were, so GetSize can be nonzero while bytes is null; code
    // that uses the size must check bytes too.
    m_shares = nullptr;
    bytes = nullptr;
    m_physical = false;
}

bool fsVertices::Resize(u16 newCount, u16 newStride)
{
    const u32 size = static_cast<u32>(newCount) * newStride;
    // Only the product matters: going from 10 × 16 to 20 × 8 stays at 160 bytes and keeps the
    // memory and its contents, without zeroing. The null test forces an allocation after a
    // Release, which leaves the old size in place.
    if (size != GetSize() || bytes == nullptr) {
        Release();
        if (size != 0) {
            bool physical = false;
            u8* memory = AllocateVertexBytes(size, physical);
            u32* shares = memory != nullptr ? new (std::nothrow) u32(1) : nullptr;
            // Either the bytes or the counter could not be had; the record stays without bytes,
            // and the result is false.
            if (shares == nullptr) {
                FreeVertexBytes(memory, physical);
            } else {
                std::memset(memory, 0, size);
                bytes = memory;
                m_shares = shares;
                m_physical = physical;
            }
        }
    }
    count = newCount;
    stride = newStride;
    // A size of 0 needs no memory, so it succeeds with bytes null.
    return size == 0 || bytes != nullptr;
}

FiOutputArchive& Write(FiOutputArchive& archive, const fsVertices& vertices)
{
    // Without bytes, zeros are written even if count and stride are set, so the stored counts
    // match the empty array that follows.
    const bool whole = vertices.bytes != nullptr;
    archive.BeginBlock("fsVertices");
    archive.Nat16(whole ? vertices.count : 0);
    archive.Nat16(whole ? vertices.stride : 0);
    archive.Nat8Array(vertices.bytes, whole ? vertices.GetSize() : 0);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, fsVertices& vertices)
{
    if (!archive.BeginBlock("fsVertices")) {
        return archive;
    }
    u16 count = 0;
    u16 stride = 0;
    archive.FieldName("count");
    archive.Nat16(&count);
    archive.FieldName("stride");
    archive.Nat16(&stride);
    // The cast makes the product unsigned 32-bit; even 65,535 × 65,535 fits.
    const u32 size = static_cast<u32>(count) * stride;
    // The size is checked before any memory is requested for it, and a rejected one leaves the
    // record empty.
    if (!CheckReadCount(archive, size)) {
        vertices.Release();
        vertices.count = vertices.stride = 0;
        archive.EndBlock();
        return archive;
    }
    if (!vertices.Resize(count, stride)) {
        archive.Fail("fsVertices: no memory for the vertex bytes");
        // Resize stored the new count and stride although it failed, so they are cleared here.
        vertices.count = vertices.stride = 0;
        archive.EndBlock();
        return archive;
    }
    archive.FieldName(nullptr);
    archive.Nat8Array(vertices.bytes, size);
    archive.EndBlock();
    return archive;
}
