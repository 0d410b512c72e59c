#pragma once

#include "core/CoreTypes.h"

// The output side of text conversion: a sink takes terminated texts, and the
// two number formatters on top of it turn values into such texts. Users set
// the three settings directly before writing; all are off when a sink is made.
class FcTextSink {
public:
    FcTextSink() = default;
    virtual ~FcTextSink();

    // Appends a terminated text.
    virtual void Write(const char* text) = 0;

    // "%d" of the value truncated toward zero when integral is set, else "%g".
    FcTextSink& WriteNumber(double value);

    // Decimal, or hexadecimal with a "0x" prefix; zero-padded to min_digits
    // digits (the prefix does not count).
    FcTextSink& WriteUnsigned(u32 value);

    bool hexadecimal = false;
    bool integral = false;
    u32 min_digits = 0;
};
