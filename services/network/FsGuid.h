#pragma once

#include "core/CoreTypes.h"

// A 16-byte identifier in the usual layout: a 32-bit, two 16-bit parts and
// eight bytes (controller types, the identity a remote connection gives its
// network device).
struct FsGuid {
    u32 data1 = 0;
    u16 data2 = 0;
    u16 data3 = 0;
    u8 data4[8] = {};
};

// True when the identifiers agree in every part.
bool GuidEquals(const FsGuid& a, const FsGuid& b);
