#pragma once

// Helpers for text-form tests: print a value into a string, parse one from a text.
#include "core/text/FcCharBufferSink.h"
#include "core/text/FcCharBufferSource.h"

#include <string>

template <typename T>
std::string PrintedText(const T& value, bool integral = false)
{
    char buffer[256];
    FcCharBufferSink sink(buffer, sizeof(buffer));
    sink.integral = integral;
    PrintText(sink, value);
    return sink.GetText();
}

template <typename T>
T ParsedFrom(const char* text, T value = T{})
{
    FcCharBufferSource source(text);
    ParseText(source, value);
    return value;
}
