#pragma once

#include "core/CoreTypes.h"

// The string allocator: headers and short character buffers of strings.
class FcStringPools {
public:
    static FcStringPools& Instance();

    void* AllocateHeader();
    void FreeHeader(void* header);
    // A buffer of bytes bytes; buffers of up to 64 bytes come from the pools.
    void* AllocateBuffer(u32 bytes);
    void FreeBuffer(void* buffer, u32 bytes);
};
