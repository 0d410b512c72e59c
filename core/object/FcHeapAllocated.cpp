/*
 * Returns blocks to the engine heap; the nothrow form runs when a constructor throws.
 */
#include "core/object/FcHeapAllocated.h"

#include "core/memory/FcHeap.h"

void FcHeapAllocated::operator delete(void* block) noexcept
{
    FcHeap::Instance().Free(block);
}

void FcHeapAllocated::operator delete(void* block, const std::nothrow_t&) noexcept
{
    FcHeap::Instance().Free(block);
}
