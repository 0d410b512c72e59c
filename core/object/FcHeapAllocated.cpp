#include "core/object/FcHeapAllocated.h"

#include "core/memory/FcHeap.h"

void* FcHeapAllocated::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (size > 0xFFFFFFFFu) {
        return nullptr;
    }
    return FcHeap::Instance().Allocate(static_cast<u32>(size));
}

void FcHeapAllocated::operator delete(void* block) noexcept
{
    FcHeap::Instance().Free(block);
}

void FcHeapAllocated::operator delete(void* block, const std::nothrow_t&) noexcept
{
    FcHeap::Instance().Free(block);
}
