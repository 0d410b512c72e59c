/*
 * Builds two texts side by side, one with every entry and one without the field names. Begin
 * decides which texts the current entry goes to, and the pieces appended after it follow that
 * choice until the next Begin. Numbers, booleans and quoted text are first turned into terminated
 * strings, so they all reach the buffers by the same route.
 */
#include "core/archive/FcArchiveCallLog.h"

#include <charconv>
#include <cstring>
#include <type_traits>

namespace {

// Appends text to a buffer whose contents stay one terminated string.
bool AppendTerminated(FcByteBuffer& buffer, const char* text)
{
    // Room for the text and its terminator is reserved before the old terminator is dropped, so a
    // failure leaves the buffer a valid string. "ab" holds 3 bytes; adding "c" cuts it to 2, then
    // writes "c" and the terminator, giving 4.
    const u32 length = u32(std::strlen(text));
    if (!buffer.Reserve(length + 1)) {
        return false;
    }
    if (buffer.Size()) {
        buffer.Truncate(buffer.Size() - 1);
    }
    buffer.Append(text, length);
    return buffer.Append("", 1);
}

const char* TextOf(const FcByteBuffer& buffer)
{
    return buffer.Size() ? reinterpret_cast<const char*>(buffer.Data()) : "";
}

} // namespace

void FcArchiveCallLog::Put(FcByteBuffer& buffer, const char* text)
{
    // Later pieces are still tried after a failure, so the text may have a gap in the middle.
    if (!AppendTerminated(buffer, text)) {
        m_overflowed = true;
    }
}

void FcArchiveCallLog::Add(const char* text, bool toBoth)
{
    Put(m_all, text);
    if (toBoth) {
        Put(m_unnamed, text);
    }
}

void FcArchiveCallLog::Begin(const char* operation)
{
    m_currentIsName = std::strcmp(operation, "FieldName") == 0;
    if (m_count++) {
        Put(m_all, "; ");
    }
    // A name entry stops the test before the count goes up, so the shorter text gets no separator
    // for an entry it lacks.
    if (!m_currentIsName && m_unnamedCount++) {
        Put(m_unnamed, "; ");
    }
    Add(operation, !m_currentIsName);
}

void FcArchiveCallLog::Append(const char* text)
{
    Add(text ? text : "(null)", !m_currentIsName);
}

void FcArchiveCallLog::Argument(const char* text)
{
    Append(" ");
    Append(text);
}

// One byte of the 40 is kept back because to_chars writes no terminator.
template <typename T>
void FcArchiveCallLog::AppendNumber(T value)
{
    // The shortest text that reads back as the same value.
    char text[40];
    *std::to_chars(text, text + sizeof(text) - 1, value).ptr = 0;
    Append(text);
}

void FcArchiveCallLog::Append(float value) { AppendNumber(value); }
void FcArchiveCallLog::Append(s64 value) { AppendNumber(value); }
void FcArchiveCallLog::Append(u64 value) { AppendNumber(value); }

void FcArchiveCallLog::Argument(float value)
{
    Append(" ");
    AppendNumber(value);
}

void FcArchiveCallLog::Argument(double value)
{
    Append(" ");
    AppendNumber(value);
}

void FcArchiveCallLog::Argument(s64 value)
{
    Append(" ");
    AppendNumber(value);
}

void FcArchiveCallLog::Argument(u64 value)
{
    Append(" ");
    AppendNumber(value);
}

template <typename Char>
void FcArchiveCallLog::AppendQuoted(const Char* characters, u32 length)
{
    Append(" \"");
    for (u32 i = 0; i < length; ++i) {
        // Going through the unsigned type stops a negative char from being sign-extended: byte
        // 0xE9 stays 233 and prints as \xe9.
        const u32 c = u32(std::make_unsigned_t<Char>(characters[i]));
        char text[8] = {};
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            text[0] = char(c);
        } else {
            const u32 digits = sizeof(Char) * 2;
            text[0] = '\\';
            text[1] = sizeof(Char) == 1 ? 'x' : 'u';
            // Highest digit first: a newline, value 10, gives 0 and then a, so \x0a.
            for (u32 d = 0; d < digits; ++d) {
                text[2 + d] = "0123456789abcdef"[(c >> (4 * (digits - 1 - d))) & 0xF];
            }
        }
        Append(text);
    }
    Append("\"");
}

void FcArchiveCallLog::Quoted(const char* characters, u32 length)
{
    AppendQuoted(characters, length);
}

void FcArchiveCallLog::Quoted(const u16* characters, u32 length)
{
    AppendQuoted(characters, length);
}

void FcArchiveCallLog::Argument(bool value)
{
    Argument(value ? "true" : "false");
}

const char* FcArchiveCallLog::Text() const
{
    return TextOf(m_all);
}

const char* FcArchiveCallLog::TextWithoutNames() const
{
    return TextOf(m_unnamed);
}

void FcArchiveCallLog::Clear()
{
    m_all.Clear();
    m_unnamed.Clear();
    m_count = 0;
    m_unnamedCount = 0;
    m_currentIsName = false;
    m_overflowed = false;
}
