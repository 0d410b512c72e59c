#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcStringRep.h"
#include "core/string/TcString.h"

// The engine's 8-bit string: one pointer to a shared, reference-counted
// representation (see TcString). Its characters are always terminated.
class FcString : public TcString<FcString, FcStringRep, char> {
public:
    using TcString::TcString;
    using TcString::operator=;

    // Index of the first occurrence of the text; 0 for an empty text; -1 for
    // null, a text longer than the string, or none.
    s32 Find(const char* text) const;
    // Index of the first occurrence; the zero character gives the length.
    s32 FindChar(char character) const;

    // The first, last, or middle characters; never past either end.
    FcString Left(u32 n) const;
    FcString Right(u32 n) const;
    FcString Mid(u32 start, u32 n) const;

    // Drop the first or last n characters (all of them when n reaches the
    // length). Out of memory: unchanged.
    void RemoveLeft(u32 n);
    void RemoveRight(u32 n);
    // 'A' to 'Z' become 'a' to 'z' in this string only; no other character
    // changes. Out of memory while unsharing: unchanged.
    void ToLower();

    // One process-wide empty string (the default name of every object).
    static const FcString& GetEmpty();
};

// The bucket hash of maps keyed by strings: four 8-bit lanes, lane i mod 4
// XORed with a fixed byte permutation of character i. Null and "" hash to 0.
u32 HashString(const char* characters);
u32 HashString(const FcString& string);
