#pragma once

#include "core/archive/FcByteBuffer.h"
#include "core/archive/FiOutputArchive.h"

// A writing archive that puts the values, little-endian and without names or
// block markers, into a growing byte buffer: numbers in 1, 2, 4 or 8 bytes,
// a bool as one byte, arrays as their elements (the count is the caller's),
// strings as a u32 length followed by the characters (2 bytes each for
// unicode). FcMemoryInputArchive reads it back. Objects are not supported.
class FcMemoryOutputArchive : public FiOutputArchive {
public:
    const u8* Data() const { return m_bytes.Data(); }
    u32 Size() const { return m_bytes.Size(); }
    // True once a write could not get memory; the bytes stop at that point.
    bool Failed() const { return m_failed; }
    void Clear();

    bool BeginBlock(const char* typeName) override { return true; }
    void EndBlock() override {}
    void Int16Array(const s16* items, u32 count) override;
    void Nat16Array(const u16* items, u32 count) override;
    void Int32Array(const s32* items, u32 count) override;
    void Nat32Array(const u32* items, u32 count) override;
    void Float32Array(const float* items, u32 count) override;
    void Nat8Array(const u8* bytes, u32 count) override;
    void UnicodeString(const FcUnicodeString& value) override;
    void String(const FcString& value) override;
    void Bool(bool value) override;
    void Float64(const double* value) override;
    void Float32(float value) override;
    void Nat32(u32 value) override;
    void Nat16(u16 value) override;
    void Nat8(u8 value) override;
    void Int16(s16 value) override;
    void Int8(s8 value) override;
    void Int32(s32 value) override;
    void FieldName(const char* name) override {}

private:
    void Put(u64 value, u32 size);
    template <typename T>
    void PutArray(const T* items, u32 count);

    FcByteBuffer m_bytes;
    bool m_failed = false;
};
