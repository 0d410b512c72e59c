#include "core/memory/FcHeap.h"

#include <cstdlib>

FcHeap& FcHeap::Instance()
{
    static FcHeap heap;
    return heap;
}

void* FcHeap::Allocate(u32 size, bool)
{
    return std::malloc(size ? size : 1);
}

void FcHeap::Free(void* block, bool)
{
    std::free(block);
}
