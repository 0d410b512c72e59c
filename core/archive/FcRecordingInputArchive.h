#pragma once

#include "core/archive/FcArchiveCallLog.h"
#include "core/archive/FiInputArchive.h"

// A reading archive that records every call made on it, with the values as
// they stand after the call, so that a test can compare a Read serialiser's
// calls with the order it must follow. Values come from a source archive when
// one is given (a memory reader, say); without one every value is left as it
// was. BeginBlock answers true (or the source's answer) except for a refused
// type name, which lets a test show what a Read does when a block is absent;
// a refused block is recorded as "BeginBlock <type> (absent)". Remaining and
// failures are the source's: a source that fails fails this archive too.
// Objects are not supported.
class FcRecordingInputArchive : public FiInputArchive {
public:
    explicit FcRecordingInputArchive(FiInputArchive* source = nullptr) : m_source(source) {}

    // BeginBlock of this type name answers false without asking the source;
    // null refuses nothing. The text must outlive the archive's use.
    void RefuseBlock(const char* typeName) { m_refused = typeName; }

    const FcArchiveCallLog& Log() const { return m_log; }
    // The calls so far, for example "BeginBlock FcVector; FieldName x; Float32 1; ...".
    const char* Calls() const { return m_log.Text(); }
    // The calls without the FieldName entries: equal to the Calls() of the
    // matching Write when the values came back unchanged.
    const char* CallsWithoutNames() const { return m_log.TextWithoutNames(); }
    void Clear() { m_log.Clear(); }

    bool BeginBlock(const char* typeName) override;
    void EndBlock() override;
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
    void FieldName(const char* name) override;
    u32 Remaining() const override { return m_source ? m_source->Remaining() : kRemainingUnknown; }

private:
    // Takes on the source's failure after a call passed on to it.
    void TakeSourceFailure()
    {
        if (m_source && m_source->Failed()) {
            Fail(m_source->FailReason());
        }
    }

    FcArchiveCallLog m_log;
    FiInputArchive* m_source;
    const char* m_refused = nullptr;
};
