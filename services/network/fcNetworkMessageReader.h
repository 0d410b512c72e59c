#pragma once

#include "core/archive/FiInputArchive.h"
#include "core/files/FcMemoryInputFile.h"

// The reading side of FcNetworkMessage, laid over the bytes of one received
// frame; it owns nothing. Every read is checked against the bytes that
// remain: a read that would pass the end takes nothing, leaves its target as
// it was, keeps the position, and fails the archive with the reason (see
// FiInputArchive::Fail). Later reads that fit still succeed, so a caller that
// knows where the next message starts can go on.
//
// A string whose length passes the end reads as the empty string.
class fcNetworkMessageReader : public FiInputArchive {
public:
    // The bytes must outlive the reader.
    fcNetworkMessageReader(const u8* data, u32 size);

    u32 Tell() const { return m_file.Tell(); }
    u32 GetSize() const { return m_file.GetSize(); }
    u32 Remaining() const override { return m_file.GetSize() - m_file.Tell(); }
    bool AtEnd() const { return m_file.IsEnd(); }
    // The position becomes the smaller of position and the size.
    void Seek(u32 position) { m_file.Seek(position); }
    // The unread bytes.
    const u8* Current() const { return m_data + m_file.Tell(); }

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
    void Float64(double* value) override { Get(value); }
    void Float32(float* value) override { Get(value); }
    void Nat32(u32* value) override { Get(value); }
    void Nat16(u16* value) override { Get(value); }
    void Nat8(u8* value) override { Get(value); }
    void Int16(s16* value) override { Get(value); }
    void Int8(s8* value) override { Get(value); }
    void Int32(s32* value) override { Get(value); }
    void FieldName(const char* name) override {}

    // The primitive reads with their outcome, for callers that check it.
    template <typename T>
    bool Get(T* value);

private:
    // The next size bytes, or null (failed, nothing taken) when fewer remain.
    const u8* Take(u64 size);
    template <typename T>
    void GetArray(T* items, u32 count);
    template <typename Text, typename Rep>
    void GetString(Text& value);

    const u8* m_data;
    FcMemoryInputFile m_file;
};
