#pragma once

#include "core/archive/FcByteBuffer.h"
#include "core/CoreTypes.h"

#include <type_traits>

// The calls that a recording archive saw, as text: one entry per call, the
// operation's name and its arguments, entries joined by "; ", for example
//   "BeginBlock FcVector; FieldName x; Float32 1.5; EndBlock".
// A second text leaves out the FieldName entries, so that the log of a Read
// can be compared with the log of the matching Write.
class FcArchiveCallLog {
public:
    // Starts a new entry with the operation's name.
    void Begin(const char* operation);
    // Appends " " and the text to the entry being built.
    void Argument(const char* text);
    void Argument(float value);
    void Argument(double value);
    void Argument(s64 value);
    void Argument(u64 value);
    void Argument(bool value);
    // Appends the text with no blank before it.
    void Append(const char* text);
    // Appends " \"text\"": printable ASCII as it is, every other character
    // (and the quote and backslash) as \xHH, or \uHHHH for 16-bit text.
    void Quoted(const char* characters, u32 length);
    void Quoted(const u16* characters, u32 length);
    // Appends an array's count and items: " 3 (1 2 3)".
    template <typename T>
    void Items(const T* items, u32 count)
    {
        Argument(u64(count));
        Append(" (");
        for (u32 i = 0; i < count; ++i) {
            if (i) {
                Append(" ");
            }
            if constexpr (std::is_floating_point_v<T>) {
                Append(items[i]);
            } else if constexpr (std::is_signed_v<T>) {
                Append(s64(items[i]));
            } else {
                Append(u64(items[i]));
            }
        }
        Append(")");
    }

    // The whole log; "" when nothing was recorded.
    const char* Text() const;
    // The log without its FieldName entries.
    const char* TextWithoutNames() const;
    u32 Count() const { return m_count; }
    // True when memory ran out and the log is incomplete.
    bool Overflowed() const { return m_overflowed; }
    void Clear();

private:
    template <typename T>
    void AppendNumber(T value);
    template <typename Char>
    void AppendQuoted(const Char* characters, u32 length);
    void Append(float value);
    void Append(s64 value);
    void Append(u64 value);
    void Add(const char* text, bool toBoth);
    void Put(FcByteBuffer& buffer, const char* text);

    FcByteBuffer m_all;
    FcByteBuffer m_unnamed;
    u32 m_count = 0;
    u32 m_unnamedCount = 0;
    bool m_currentIsName = false;
    bool m_overflowed = false;
};
