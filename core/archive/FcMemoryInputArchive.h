#pragma once

#include "core/archive/FiInputArchive.h"

// A reading archive over a caller's bytes in the form FcMemoryOutputArchive
// writes. Every read is bounds-checked: a read that would pass the end takes
// nothing, yields zeros (an empty string) and fails the archive (Fail). Once
// failed, by itself or by a serialiser, every later read yields zeros and
// empty strings. BeginBlock always answers true; names are ignored. Objects
// are not supported.
class FcMemoryInputArchive : public FiInputArchive {
public:
    // The bytes must outlive the archive.
    FcMemoryInputArchive(const u8* data, u32 size) : m_data(data), m_size(data ? size : 0) {}

    u32 Position() const { return m_position; }
    u32 Remaining() const override { return m_size - m_position; }
    bool AtEnd() const { return m_position == m_size; }

    bool BeginBlock(const char* typeName) override { return true; }
    void EndBlock() override {}
    void Int16Array(s16* items, u32 count) override;
    void Nat16Array(u16* items, u32 count) override;
    void Int32Array(s32* items, u32 count) override;
    void Nat32Array(u32* items, u32 count) override;
    void Float32Array(float* items, u32 count) override;
    void Nat8Array(u8* bytes, u32 count) override;
    void UnicodeString(FcUnicodeString& value) override;
    void String(FcString& value) override;
    void Bool(bool* value) override;
    void Float64(double* value) override;
    void Float32(float* value) override;
    void Nat32(u32* value) override;
    void Nat16(u16* value) override;
    void Nat8(u8* value) override;
    void Int16(s16* value) override;
    void Int8(s8* value) override;
    void Int32(s32* value) override;
    void FieldName(const char* name) override {}

private:
    // The next size bytes, or null (and failed) when fewer remain.
    const u8* Take(u64 size);
    // A little-endian value of size bytes; 0 past the end.
    u64 Get(u32 size);
    template <typename T>
    void GetArray(T* items, u32 count);
    template <typename Text, typename Rep>
    void GetString(Text& value);

    const u8* m_data;
    u32 m_size;
    u32 m_position = 0;
};
