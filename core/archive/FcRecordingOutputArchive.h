#pragma once

#include "core/archive/FcArchiveCallLog.h"
#include "core/archive/FiOutputArchive.h"

// A writing archive that records every call made on it (operation, names and
// values) so that a test can compare a Write serialiser's calls with the order
// it must follow. It can pass every call on to another archive as well, to
// record and write in one go. Objects are not supported.
class FcRecordingOutputArchive : public FiOutputArchive {
public:
    explicit FcRecordingOutputArchive(FiOutputArchive* forward = nullptr) : m_forward(forward) {}

    const FcArchiveCallLog& Log() const { return m_log; }
    // The calls so far, for example "BeginBlock FcVector; Float32 1; ...; EndBlock".
    const char* Calls() const { return m_log.Text(); }
    void Clear() { m_log.Clear(); }

    bool BeginBlock(const char* typeName) override;
    void EndBlock() override;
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
    void FieldName(const char* name) override;

private:
    FcArchiveCallLog m_log;
    FiOutputArchive* m_forward;
};
