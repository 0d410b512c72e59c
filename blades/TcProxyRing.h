#pragma once

#include "core/CoreTypes.h"

// A ring of the N newest values: pushing into a full ring overwrites the
// oldest. Storage is fixed, so the per-frame path never allocates.
template <typename T, u32 N>
struct TcProxyRing {
    static constexpr u32 capacity = N;

    u32 count = 0;
    u32 write = 0;
    T items[N] = {};

    void Push(const T& value)
    {
        items[write] = value;
        write = (write + 1) % N;
        if (count < N) {
            ++count;
        }
    }
    // Age 0 is the newest entry; the caller keeps age below count.
    T& FromNewest(u32 age) { return items[(write + N - 1 - age) % N]; }
    const T& FromNewest(u32 age) const { return items[(write + N - 1 - age) % N]; }
    void Clear()
    {
        count = 0;
        write = 0;
    }
};
