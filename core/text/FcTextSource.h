#pragma once

#include "core/CoreTypes.h"

// The input side of text conversion: the reflected field types parse their
// values from a source, one character at a time, with one character of
// push-back. Tokens, blanks and booleans are read on top of that.
class FcTextSource {
public:
    FcTextSource() = default;
    virtual ~FcTextSource();

    // The next character; false when the input has ended.
    virtual bool GetChar(char& c) = 0;
    // Puts back the character read last.
    virtual void UngetChar() = 0;
    virtual bool AtEnd() = 0;

    // Reads one token of at most maximum - 1 characters into the buffer and
    // terminates it. A token is either quoted ("..." with anything inside) or
    // runs up to a blank, ',', ':' or ')'; those three separators are left in
    // the source. With maximum 1 the buffer receives the one character read
    // and no terminator; with maximum 0 nothing is read or written.
    void ReadToken(char* buffer, u32 maximum);

    // Skips blanks; true when a non-blank character was read (consumed, and
    // left in c), false when the input ended first.
    bool SkipBlanksAfter(char& c);

    // Skips blanks and the one non-blank character after them (a separator).
    void SkipBlanks();

    // True exactly for the tokens "1" and "true".
    FcTextSource& ReadBool(bool& out);

    // Space and the codes 9 to 13.
    static bool IsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }
};
