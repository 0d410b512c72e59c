#pragma once

#include "core/CoreTypes.h"

// The engine heap: every allocation of the engine's own code goes through it.
// It sits on the host allocator so that the sanitizers see every block.
// Allocation failure yields null; releasing null does nothing.
class FcHeap {
public:
    static FcHeap& Instance();

    void* Allocate(u32 size, bool isArray = false);
    void Free(void* block, bool isArray = false);
};
