#pragma once

#include "core/CoreTypes.h"

class FcTextSink;
class FcTextSource;

// The text form of the small value records (vectors, colours, curves): a
// parenthesised list of numbers.

// "(" v0 separator v1 ... ")", each number through FcTextSink::WriteNumber.
void PrintNumberList(FcTextSink& sink, const float* values, u32 count, const char* separator);

// A one-character token for the opening bracket, then each value as a token
// of at most 99 characters converted as a decimal floating-point number (an
// empty or malformed token gives 0), with FcTextSource::SkipBlanks stepping
// over the separator after each value but the last, and a one-character
// token for the closing bracket. The characters taken as brackets and
// separators are not examined.
void ParseNumberList(FcTextSource& source, float* values, u32 count);
