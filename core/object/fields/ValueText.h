#pragma once

#include "core/CoreTypes.h"

class FcString;
class FcTextSink;
class FcTextSource;

// Text forms of the plain values that reflected fields hold, beside those of
// the records (FcVector, FcColour ... each with its own ParseText and
// PrintText). Tokens are read with FcTextSource::ReadToken: at most 99
// characters for numbers, 999 for strings (a quoted token may hold blanks).

// A token of at most 9 characters: exactly "1" or "true" is true. Printed as
// "true" or "false".
FcTextSource& ParseText(FcTextSource& source, bool& value);
FcTextSink& PrintText(FcTextSink& sink, const bool& value);

// Decimal floating point; printed with FcTextSink::WriteNumber.
FcTextSource& ParseText(FcTextSource& source, float& value);
FcTextSink& PrintText(FcTextSink& sink, const float& value);

// Unsigned numbers in C notation; a u8 keeps the low 8 bits. Printed with
// FcTextSink::WriteUnsigned.
FcTextSource& ParseText(FcTextSource& source, u8& value);
FcTextSink& PrintText(FcTextSink& sink, const u8& value);
FcTextSource& ParseText(FcTextSource& source, u32& value);
FcTextSink& PrintText(FcTextSink& sink, const u32& value);

// Signed numbers in C notation. A negative number prints as "-" and its
// magnitude, unless the sink writes hexadecimal: then its 32-bit pattern.
FcTextSource& ParseText(FcTextSource& source, s32& value);
FcTextSink& PrintText(FcTextSink& sink, const s32& value);

// The characters; "(NULL)" for a string without a character buffer.
FcTextSource& ParseText(FcTextSource& source, FcString& value);
FcTextSink& PrintText(FcTextSink& sink, const FcString& value);

// Token conversions, following the C library's rules on a 32-bit target: an
// empty or malformed token gives 0; the base of an integer follows its
// prefix ("0x" hexadecimal, a leading 0 octal, else decimal); a value out of
// range saturates (a float to the infinity of its sign); a minus sign on an
// unsigned number negates it modulo 2^32.
float TokenToFloat(const char* token);
u32 TokenToUnsigned(const char* token);
s32 TokenToSigned(const char* token);
