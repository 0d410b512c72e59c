#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcUnicodeStringRep.h"
#include "core/string/TcString.h"

#include <cstddef>

class FcString;

// The engine's 16-bit string (text shown to the player), the twin of FcString.
class FcUnicodeString : public TcString<FcUnicodeString, FcUnicodeStringRep, u16> {
public:
    using TcString::TcString;
    using TcString::operator=;

    // From a literal (u"..."); null gives the empty string.
    FcUnicodeString(const char16_t* text);
    FcUnicodeString(std::nullptr_t) {}

    // Each 8-bit character becomes the 16-bit character of the same value
    // (0 to 255, no code page), whatever the string's length.
    static FcUnicodeString FromString(const FcString& string);

    // One process-wide empty 16-bit string.
    static const FcUnicodeString& GetEmpty();
};
