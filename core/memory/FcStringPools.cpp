#include "core/memory/FcStringPools.h"

#include "core/memory/FcHeap.h"

FcStringPools& FcStringPools::Instance()
{
    static FcStringPools pools;
    return pools;
}

void* FcStringPools::AllocateHeader()
{
    return FcHeap::Instance().Allocate(16);
}

void FcStringPools::FreeHeader(void* header)
{
    FcHeap::Instance().Free(header);
}

void* FcStringPools::AllocateBuffer(u32 bytes)
{
    return FcHeap::Instance().Allocate(bytes, true);
}

void FcStringPools::FreeBuffer(void* buffer, u32)
{
    FcHeap::Instance().Free(buffer, true);
}
