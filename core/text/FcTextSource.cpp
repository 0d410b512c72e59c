/*
 * Cuts a character source into tokens, skipping leading blanks, and reads booleans from them. It
 * relies on the source taking back one character, so that a separator ending a token stays for the
 * next read.
 */
#include "core/text/FcTextSource.h"

#include <cstring>

namespace {

bool IsSeparator(char c)
{
    return c == ',' || c == ':' || c == ')';
}

} // namespace

FcTextSource::~FcTextSource() = default;

bool FcTextSource::SkipBlanksAfter(char& c)
{
    if (!GetChar(c))
        return false;
    while (IsBlank(c)) {
        if (!GetChar(c))
            return false;
    }
    return true;
}

void FcTextSource::SkipBlanks()
{
    char c;
    SkipBlanksAfter(c);
}

void FcTextSource::ReadToken(char* buffer, u32 maximum)
{
    if (maximum == 0 || !buffer)
        return;
    char c = 0;
    if (AtEnd() || !SkipBlanksAfter(c)) {
        buffer[0] = '\0';
        return;
    }

    u32 count = 0;
    const bool quoted = (c == '"');
    if (!quoted)
        buffer[count++] = c;

    bool ended = false;
    while (count + 1 < maximum) {
        if (!GetChar(c)) {
            // c still holds an earlier character here, so it must not be judged as a separator
            // below.
            ended = true;
            break;
        }
        // Inside quotes, blanks and separators are ordinary characters. A closing quote or blank
        // is consumed.
        if (quoted ? c == '"' : (IsBlank(c) || IsSeparator(c)))
            break;
        buffer[count++] = c;
    }

    if (!ended && IsSeparator(c))
        UngetChar();
    if (count < maximum)
        buffer[count] = '\0';
}

FcTextSource& FcTextSource::ReadBool(bool& out)
{
    char token[10];
    ReadToken(token, sizeof token);
    // Case matters, and every other token, the empty one included, gives false.
    out = std::strcmp(token, "1") == 0 || std::strcmp(token, "true") == 0;
    return *this;
}
