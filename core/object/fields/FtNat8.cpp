/*
 * Carries a u8 member to and from text and archives, parsing it at 32 bits first.
 */
#include "core/object/fields/FtNat8.h"

#include "core/archive/FiArchive.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

// "300" is stored as 44 and "-1" as 255. A number past 32 bits saturates to 0xFFFFFFFF before the
// cast, so it also ends as 255.
void FtNat8::ParseText(void* object, FcTextSource& source) const
{
    char token[100];
    source.ReadToken(token, sizeof(token));
    // The low 8 bits; nothing is clamped.
    Member<u8>(object) = static_cast<u8>(TokenToUnsigned(token));
}

void FtNat8::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    archive.Nat8(&Member<u8>(object));
}

void FtNat8::PrintText(const void* object, FcTextSink& sink) const
{
    sink.WriteUnsigned(Member<u8>(object));
}

void FtNat8::Write(const void* object, FiOutputArchive& archive) const
{
    archive.Nat8(Member<u8>(object));
}
