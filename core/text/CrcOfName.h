#pragma once

#include "core/CoreTypes.h"

// The standard CRC-32 (reflected, polynomial 0xEDB88320, initial value and
// final XOR 0xFFFFFFFF) of a name's bytes without the terminator. Data files
// store these values, so they must match any standard CRC-32 exactly. Case
// matters; the empty name (and null) gives 0.
u32 CrcOfName(const char* name);

// The same over at most the first n bytes, ending earlier at the terminator.
u32 CrcOfNameN(const char* name, u32 n);

// One step of the CRC, for callers that hash inline: crc starts at
// 0xFFFFFFFF and the result is XORed with 0xFFFFFFFF.
u32 CrcOfNameStep(u32 crc, u8 byte);
