#pragma once

#include "core/CoreTypes.h"

// One block of the physical-memory heap's block list, in two 32-bit words:
//   word 0: bits 0-25 offset of the block's start in physical memory,
//           bits 26-28 memory type (0 free, 1-4 the allocating caller's,
//           5 the list's sentinels), bit 29 descriptor in use;
//   word 1: bits 0-11 previous and bits 12-23 next descriptor index
//           (FcDescriptorPool::kNone for none), bits 24-31 alignment slack
//           of an allocated block in units of 4 bytes.
struct FsBlockDescriptor {
    u32 word0;
    u32 word1;

    static constexpr u32 kOffsetMask = 0x03FFFFFFu;
    static constexpr u32 kTypeShift = 26;
    static constexpr u32 kTypeMask = 0x7u << kTypeShift;
    static constexpr u32 kInUse = 1u << 29;
    static constexpr u32 kIndexMask = 0xFFFu;
    static constexpr u32 kNextShift = 12;
    static constexpr u32 kSlackShift = 24;

    u32 GetOffset() const { return word0 & kOffsetMask; }
    void SetOffset(u32 offset) { word0 = (word0 & ~kOffsetMask) | (offset & kOffsetMask); }
    u32 GetType() const { return (word0 & kTypeMask) >> kTypeShift; }
    void SetType(u32 type) { word0 = (word0 & ~kTypeMask) | ((type << kTypeShift) & kTypeMask); }
    bool IsInUse() const { return (word0 & kInUse) != 0; }
    u32 GetPrev() const { return word1 & kIndexMask; }
    void SetPrev(u32 index) { word1 = (word1 & ~kIndexMask) | (index & kIndexMask); }
    u32 GetNext() const { return (word1 >> kNextShift) & kIndexMask; }
    void SetNext(u32 index)
    {
        word1 = (word1 & ~(kIndexMask << kNextShift)) | ((index & kIndexMask) << kNextShift);
    }
    u32 GetSlack() const { return word1 >> kSlackShift; }
    void SetSlack(u32 slack) { word1 = (word1 & 0x00FFFFFFu) | ((slack > 255 ? 255 : slack) << kSlackShift); }
};

static_assert(sizeof(FsBlockDescriptor) == 8, "a descriptor is two words");

// A fixed pool of block descriptors from the engine heap. The cursor is always
// the lowest descriptor not in use. The descriptor whose index is kNone would
// read as "no descriptor" in a link, so it is never handed out.
class FcDescriptorPool {
public:
    static constexpr u32 kNone = 4095;

    FcDescriptorPool() = default;
    ~FcDescriptorPool();
    FcDescriptorPool(const FcDescriptorPool&) = delete;
    FcDescriptorPool& operator=(const FcDescriptorPool&) = delete;

    // Replaces the pool by count unused descriptors (word 0 clear, both links
    // none, slack 0). False when the engine heap has no room; the pool is
    // then empty.
    bool Init(u32 count);
    // Releases the descriptors.
    void Reset();

    // An unused descriptor, marked in use with both links none (its other
    // fields keep their old values), or null when none is left.
    FsBlockDescriptor* Allocate();
    // Marks the descriptor unused; null or a foreign descriptor is ignored.
    void Free(FsBlockDescriptor* descriptor);

    // The descriptor of an index, null for kNone or an index out of range.
    FsBlockDescriptor* At(u32 index) const;
    // The index of a descriptor of this pool, kNone for null.
    u32 IndexOf(const FsBlockDescriptor* descriptor) const;

    u32 GetCount() const { return static_cast<u32>(m_end - m_array); }
    u32 GetUsedCount() const;

private:
    FsBlockDescriptor* m_array = nullptr;
    FsBlockDescriptor* m_cursor = nullptr;
    FsBlockDescriptor* m_end = nullptr;
    FsBlockDescriptor* m_limit = nullptr; // one past the last descriptor handed out
};
