/*
 * Stands in for both archive interfaces without any byte format. The Writer logs each call as text
 * and keeps every number as a double; a Reader built from those doubles hands them out in order,
 * cast to the type asked for, and logs the same text. Arrays are stored flat without their count,
 * so a read has to ask for the same amounts in the same order as the write. Blocks, field names
 * and strings are only logged and take up no values.
 */
#pragma once

// Stand-ins for the shared recording and memory archives until those land:
// a writer that records its calls and keeps the values, and a reader that
// hands those values back in order and records its calls too.
#include "core/archive/FiArchive.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace fake {

// Keeps two logs of the same calls, joined as in "BeginBlock X; Nat32 3; EndBlock". The unnamed
// one leaves out FieldName entries, so two sides that differ only in naming can still be compared.
class CallLog {
public:
    void Call(const char* operation, const std::string& argument = "")
    {
        const std::string entry = argument.empty() ? operation : std::string(operation) + " " + argument;
        Add(all, entry);
        if (std::strcmp(operation, "FieldName") != 0) {
            Add(unnamed, entry);
        }
    }
    template <typename T>
    static std::string Text(T value)
    {
        // std::to_chars does not accept bool, so it is spelt out here.
        if constexpr (std::is_same_v<T, bool>) {
            return value ? "true" : "false";
        } else {
            // to_chars writes no terminator. One byte is held back so that the zero always fits
            // behind the last character.
            char text[40];
            *std::to_chars(text, text + sizeof(text) - 1, value).ptr = 0;
            return text;
        }
    }
    template <typename T>
    static std::string Items(const T* items, u32 count)
    {
        // The count comes first: the items 1, 2 and 3 give "3 (1 2 3)". A count of 0 gives "0 ()"
        // and never touches items, which may then be null.
        std::string text = Text(count) + " (";
        for (u32 i = 0; i < count; ++i) {
            // Adding 0 promotes 8-bit and 16-bit items to int, so a u8 of 65 is printed as the
            // number 65; floats stay floats.
            text += (i ? " " : "") + Text(items[i] + 0);
        }
        return text + ")";
    }

    std::string all;
    std::string unnamed;

private:
    static void Add(std::string& log, const std::string& entry) { log += (log.empty() ? "" : "; ") + entry; }
};

class Writer : public FiOutputArchive {
public:
    CallLog log;
    // A double holds every 32-bit integer and every float exactly, so one vector serves all the
    // types written here.
    std::vector<double> values;

    // The comma operator logs first and then returns true, so a writer is never refused a block.
    bool BeginBlock(const char* typeName) override { return log.Call("BeginBlock", typeName), true; }
    void EndBlock() override { log.Call("EndBlock"); }
    void Int16Array(const s16* items, u32 count) override { Array("Int16Array", items, count); }
    void Nat16Array(const u16* items, u32 count) override { Array("Nat16Array", items, count); }
    void Int32Array(const s32* items, u32 count) override { Array("Int32Array", items, count); }
    void Nat32Array(const u32* items, u32 count) override { Array("Nat32Array", items, count); }
    void Float32Array(const float* items, u32 count) override { Array("Float32Array", items, count); }
    void Nat8Array(const u8* items, u32 count) override { Array("Nat8Array", items, count); }
    // Neither string call keeps the text or adds a value, so a Reader leaves the caller's string
    // as it was.
    void UnicodeString(const FcUnicodeString&) override { log.Call("UnicodeString"); }
    void String(const FcString&) override { log.Call("String"); }
    void Bool(bool value) override { Value("Bool", value); }
    void Float64(const double* value) override { Value("Float64", *value); }
    void Float32(float value) override { Value("Float32", value); }
    void Nat32(u32 value) override { Value("Nat32", value); }
    void Nat16(u16 value) override { Value("Nat16", value); }
    void Nat8(u8 value) override { Value("Nat8", value); }
    void Int16(s16 value) override { Value("Int16", value); }
    void Int8(s8 value) override { Value("Int8", value); }
    void Int32(s32 value) override { Value("Int32", value); }
    void FieldName(const char* name) override { log.Call("FieldName", name); }

private:
    template <typename T>
    void Value(const char* operation, T value)
    {
        log.Call(operation, CallLog::Text(value));
        values.push_back(static_cast<double>(value));
    }
    template <typename T>
    void Array(const char* operation, const T* items, u32 count)
    {
        log.Call(operation, CallLog::Items(items, count));
        for (u32 i = 0; i < count; ++i) {
            values.push_back(static_cast<double>(items[i]));
        }
    }
};

class Reader : public FiInputArchive {
public:
    explicit Reader(std::vector<double> source, bool knowsRemaining = true)
        : m_values(std::move(source)), m_knowsRemaining(knowsRemaining)
    {
    }

    CallLog log;
    // Type name of the block to report as absent, compared by content; null refuses none. Only the
    // pointer is kept, so the text must outlive its use here.
    const char* refused = nullptr;

    u32 Remaining() const override
    {
        // Counts values, not bytes: four Nat32 still to be read give 4, not 16. With
        // knowsRemaining false, callers see the unknown marker and must manage without a count.
        return m_knowsRemaining ? static_cast<u32>(m_values.size() - m_next) : kRemainingUnknown;
    }
    bool BeginBlock(const char* typeName) override
    {
        const bool present = refused == nullptr || std::strcmp(refused, typeName) != 0;
        // The refusal is logged too, as "BeginBlock X (absent)", so a test can see that the block
        // was asked for.
        log.Call("BeginBlock", present ? std::string(typeName) : std::string(typeName) + " (absent)");
        return present;
    }
    void EndBlock() override { log.Call("EndBlock"); }
    void Int16Array(s16* items, u32 count) override { Array("Int16Array", items, count); }
    void Nat16Array(u16* items, u32 count) override { Array("Nat16Array", items, count); }
    void Int32Array(s32* items, u32 count) override { Array("Int32Array", items, count); }
    void Nat32Array(u32* items, u32 count) override { Array("Nat32Array", items, count); }
    void Float32Array(float* items, u32 count) override { Array("Float32Array", items, count); }
    void Nat8Array(u8* items, u32 count) override { Array("Nat8Array", items, count); }
    void UnicodeString(FcUnicodeString&) override { log.Call("UnicodeString"); }
    void String(FcString&) override { log.Call("String"); }
    void Bool(bool* value) override { Value("Bool", value); }
    void Float64(double* value) override { Value("Float64", value); }
    void Float32(float* value) override { Value("Float32", value); }
    void Nat32(u32* value) override { Value("Nat32", value); }
    void Nat16(u16* value) override { Value("Nat16", value); }
    void Nat8(u8* value) override { Value("Nat8", value); }
    void Int16(s16* value) override { Value("Int16", value); }
    void Int8(s8* value) override { Value("Int8", value); }
    void Int32(s32* value) override { Value("Int32", value); }
    void FieldName(const char* name) override { log.Call("FieldName", name); }

private:
    double Next()
    {
        // Reading too far marks the archive as failed and yields 0 without advancing, so every
        // later read fails the same way.
        if (m_next == m_values.size()) {
            Fail("read past the end");
            return 0;
        }
        return m_values[m_next++];
    }
    template <typename T>
    void Value(const char* operation, T* value)
    {
        *value = static_cast<T>(Next());
        // Logged after the cast, from the typed value, so the text matches what the Writer logged
        // for the same type.
        log.Call(operation, CallLog::Text(*value));
    }
    template <typename T>
    void Array(const char* operation, T* items, u32 count)
    {
        for (u32 i = 0; i < count; ++i) {
            items[i] = static_cast<T>(Next());
        }
        // Has to follow the loop, since the items hold their values only once it is done.
        log.Call(operation, CallLog::Items(items, count));
    }

    std::vector<double> m_values;
    std::size_t m_next = 0;
    bool m_knowsRemaining;
};

} // namespace fake
