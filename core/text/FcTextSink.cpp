#include "core/text/FcTextSink.h"

#include <cmath>
#include <cstdio>

FcTextSink::~FcTextSink() = default;

FcTextSink& FcTextSink::WriteNumber(double value)
{
    char text[24];
    if (integral) {
        // Converting a value outside the int range (or NaN) is undefined in
        // C++: saturate instead, and write NaN as 0.
        int whole = 0;
        if (value >= 2147483647.0)
            whole = 2147483647;
        else if (value <= -2147483648.0)
            whole = -2147483647 - 1;
        else if (!std::isnan(value))
            whole = static_cast<int>(value);
        std::snprintf(text, sizeof text, "%d", whole);
    } else {
        std::snprintf(text, sizeof text, "%g", value);
    }
    Write(text);
    return *this;
}

FcTextSink& FcTextSink::WriteUnsigned(u32 value)
{
    // Digits are produced from the right end of the buffer; the 64 characters
    // bound the padding.
    char text[64];
    char* p = text + sizeof text - 1;
    *p = '\0';
    const u32 base = hexadecimal ? 16u : 10u;
    const char* const first = text + (hexadecimal ? 2 : 0);
    u32 digits = 0;
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
        ++digits;
    } while (value != 0);
    while (digits < min_digits && p > first) {
        *--p = '0';
        ++digits;
    }
    if (hexadecimal) {
        *--p = 'x';
        *--p = '0';
    }
    Write(p);
    return *this;
}
