#pragma once

#include "core/string/TcStringRep.h"

// The representation of an FcString: characters, length, reference count.
struct FcStringRep : TcStringRep<FcStringRep, char> {
};

extern template struct TcStringRep<FcStringRep, char>;
