/*
 * Turns a writing serialiser's calls into a text log, one entry for each operation, and hands the
 * same call to a second archive when one was given. Operation names and number conversions match
 * those of FcRecordingInputArchive, so the logs of a Write and its Read can be compared; a change
 * to either form has to be made on both sides.
 */
#include "core/archive/FcRecordingOutputArchive.h"

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

bool FcRecordingOutputArchive::BeginBlock(const char* typeName)
{
    m_log.Begin("BeginBlock");
    m_log.Argument(typeName);
    // FcWriteRecord ignores this answer and calls EndBlock regardless.
    return m_forward ? m_forward->BeginBlock(typeName) : true;
}

void FcRecordingOutputArchive::EndBlock()
{
    m_log.Begin("EndBlock");
    if (m_forward) {
        m_forward->EndBlock();
    }
}

#define FC_RECORD_ARRAY(Operation, Type)                               \
    void FcRecordingOutputArchive::Operation(const Type* items, u32 count) \
    {                                                                  \
        m_log.Begin(#Operation);                                       \
        m_log.Items(items, count);                                     \
        if (m_forward) {                                               \
            m_forward->Operation(items, count);                        \
        }                                                              \
    }

// An array is one entry whatever its length: a float[3] field arrives as a single Float32Array
// with count 3, not as three Float32 entries.
FC_RECORD_ARRAY(Int16Array, s16)
FC_RECORD_ARRAY(Nat16Array, u16)
FC_RECORD_ARRAY(Int32Array, s32)
FC_RECORD_ARRAY(Nat32Array, u32)
FC_RECORD_ARRAY(Float32Array, float)
FC_RECORD_ARRAY(Nat8Array, u8)
#undef FC_RECORD_ARRAY

void FcRecordingOutputArchive::UnicodeString(const FcUnicodeString& value)
{
    m_log.Begin("UnicodeString");
    m_log.Quoted(value.GetChars(), value.GetLength());
    if (m_forward) {
        m_forward->UnicodeString(value);
    }
}

void FcRecordingOutputArchive::String(const FcString& value)
{
    m_log.Begin("String");
    m_log.Quoted(value.GetChars(), value.GetLength());
    if (m_forward) {
        m_forward->String(value);
    }
}

#define FC_RECORD_VALUE(Operation, Type, Shown)  \
    void FcRecordingOutputArchive::Operation(Type value) \
    {                                            \
        m_log.Begin(#Operation);                 \
        m_log.Argument(Shown(value));            \
        if (m_forward) {                         \
            m_forward->Operation(value);         \
        }                                        \
    }

FC_RECORD_VALUE(Bool, bool, bool)
FC_RECORD_VALUE(Float32, float, float)
FC_RECORD_VALUE(Nat32, u32, u64)
FC_RECORD_VALUE(Nat16, u16, u64)
FC_RECORD_VALUE(Nat8, u8, u64)
FC_RECORD_VALUE(Int16, s16, s64)
FC_RECORD_VALUE(Int8, s8, s64)
FC_RECORD_VALUE(Int32, s32, s64)
#undef FC_RECORD_VALUE

void FcRecordingOutputArchive::Float64(const double* value)
{
    // Kept out of the macro because the value comes by address. It is dereferenced for the log
    // even when nothing is forwarded, so the pointer must not be null.
    m_log.Begin("Float64");
    m_log.Argument(*value);
    if (m_forward) {
        m_forward->Float64(value);
    }
}

void FcRecordingOutputArchive::FieldName(const char* name)
{
    // FcRecordWriter gets here only through Named, whereas FcRecordReader names fields as it goes;
    // the reading log therefore usually holds more of these entries.
    m_log.Begin("FieldName");
    m_log.Argument(name);
    if (m_forward) {
        m_forward->FieldName(name);
    }
}
