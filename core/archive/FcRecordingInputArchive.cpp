/*
 * Makes a reading serialiser's calls visible as text: each operation becomes one log entry holding
 * its name and arguments. With a source archive the call is passed on as well, and a read takes on
 * the source's failure before it is logged. Without a source the destination is logged as the
 * caller left it, so it must hold a value beforehand.
 */
#include "core/archive/FcRecordingInputArchive.h"

#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <cstring>

bool FcRecordingInputArchive::BeginBlock(const char* typeName)
{
    m_log.Begin("BeginBlock");
    m_log.Argument(typeName);
    bool present = true;
    // The match is by text, and strcmp needs both strings, hence the null tests. A refused block
    // never reaches the source, whose position stays put; the caller must then skip EndBlock.
    if (m_refused && typeName && std::strcmp(m_refused, typeName) == 0) {
        present = false;
    } else if (m_source) {
        present = m_source->BeginBlock(typeName);
        TakeSourceFailure();
    }
    // Joins the entry begun above, so no other entry may begin in between. A refusal and a
    // source's own false look alike in the log.
    if (!present) {
        m_log.Argument("(absent)");
    }
    return present;
}

void FcRecordingInputArchive::EndBlock()
{
    m_log.Begin("EndBlock");
    if (m_source) {
        m_source->EndBlock();
    }
}

// Each read records the value as it stands after the source has filled it.
#define FC_RECORD_ARRAY(Operation, Type)                          \
    void FcRecordingInputArchive::Operation(Type* items, u32 count) \
    {                                                             \
        if (m_source) {                                           \
            m_source->Operation(items, count);                    \
            TakeSourceFailure();                                  \
        }                                                         \
        m_log.Begin(#Operation);                                  \
        m_log.Items(items, count);                                \
    }

FC_RECORD_ARRAY(Int16Array, s16)
FC_RECORD_ARRAY(Nat16Array, u16)
FC_RECORD_ARRAY(Int32Array, s32)
FC_RECORD_ARRAY(Nat32Array, u32)
FC_RECORD_ARRAY(Float32Array, float)
FC_RECORD_ARRAY(Nat8Array, u8)
#undef FC_RECORD_ARRAY

void FcRecordingInputArchive::UnicodeString(FcUnicodeString& value)
{
    if (m_source) {
        m_source->UnicodeString(value);
        TakeSourceFailure();
    }
    // Characters and length are fetched after the source's read, which may have replaced them.
    m_log.Begin("UnicodeString");
    m_log.Quoted(value.GetChars(), value.GetLength());
}

void FcRecordingInputArchive::String(FcString& value)
{
    if (m_source) {
        m_source->String(value);
        TakeSourceFailure();
    }
    m_log.Begin("String");
    m_log.Quoted(value.GetChars(), value.GetLength());
}

#define FC_RECORD_VALUE(Operation, Type, Shown)     \
    void FcRecordingInputArchive::Operation(Type* value) \
    {                                               \
        if (m_source) {                             \
            m_source->Operation(value);             \
            TakeSourceFailure();                    \
        }                                           \
        m_log.Begin(#Operation);                    \
        m_log.Argument(Shown(*value));              \
    }

// The last argument is the type handed to the log: a u8 of 65 arrives as the number 65, not as a
// character.
FC_RECORD_VALUE(Bool, bool, bool)
FC_RECORD_VALUE(Float64, double, double)
FC_RECORD_VALUE(Float32, float, float)
FC_RECORD_VALUE(Nat32, u32, u64)
FC_RECORD_VALUE(Nat16, u16, u64)
FC_RECORD_VALUE(Nat8, u8, u64)
FC_RECORD_VALUE(Int16, s16, s64)
FC_RECORD_VALUE(Int8, s8, s64)
FC_RECORD_VALUE(Int32, s32, s64)
#undef FC_RECORD_VALUE

void FcRecordingInputArchive::FieldName(const char* name)
{
    m_log.Begin("FieldName");
    m_log.Argument(name);
    // The source needs the name before the read that follows, because it applies to the next
    // value.
    if (m_source) {
        m_source->FieldName(name);
    }
}
