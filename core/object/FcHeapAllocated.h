#pragma once

#include "core/memory/FcHeap.h"

#include <cstddef>
#include <new>

// A base without data that gives a class the engine heap as its allocator.
// Only the nothrow form of new is offered, so a failed allocation can only
// show up as null, with nothing constructed (the engine heap's failure hook
// reaches it too). Placement stays available for in-place construction.
class FcHeapAllocated {
public:
    // Inline: loads make objects by the hundred thousand, and the heap's
    // own Allocate is inline (counted and failed by its hook as any other).
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept
    {
        if (size > 0xFFFFFFFFu) {
            return nullptr;
        }
        return FcHeap::Instance().Allocate(static_cast<u32>(size));
    }
    static void* operator new(std::size_t size, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, void* place) noexcept {}
};
