#pragma once

#include "core/string/TcStringRep.h"

// The representation of an FcUnicodeString: 16-bit characters, length,
// reference count.
struct FcUnicodeStringRep : TcStringRep<FcUnicodeStringRep, u16> {
};

extern template struct TcStringRep<FcUnicodeStringRep, u16>;
