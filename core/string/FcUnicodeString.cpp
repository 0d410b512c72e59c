/*
 * Builds 16-bit strings from literals and from 8-bit strings: it measures first, then fills a
 * fresh representation and hands it over through Replace or Adopt.
 */
#include "core/string/FcUnicodeString.h"

#include "core/string/FcString.h"

FcUnicodeString::FcUnicodeString(const char16_t* text)
{
    if (!text) {
        // The base constructor already holds the empty representation, so returning early leaves a
        // valid string.
        return;
    }
    u32 n = 0;
    while (text[n] != 0) {
        ++n;
    }
    FcUnicodeStringRep* rep = FcUnicodeStringRep::Create(n);
    if (!rep) {
        return;
    }
    for (u32 i = 0; i < n; ++i) {
        rep->characters[i] = static_cast<u16>(text[i]);
    }
    Replace(rep);
}

FcUnicodeString FcUnicodeString::FromString(const FcString& string)
{
    // Converted straight into the new representation: no working buffer to
    // overrun, and long strings are converted whole.
    const char* source = string.GetChars();
    u32 n = 0;
    while (n < string.GetLength() && source[n] != 0) {
        ++n;
    }
    FcUnicodeStringRep* rep = FcUnicodeStringRep::Create(n);
    if (rep) {
        for (u32 i = 0; i < n; ++i) {
            // Going through u8 stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
            rep->characters[i] = static_cast<u8>(source[i]);
        }
    }
    return Adopt(rep);
}

const FcUnicodeString& FcUnicodeString::GetEmpty()
{
    static const FcUnicodeString empty;
    return empty;
}
