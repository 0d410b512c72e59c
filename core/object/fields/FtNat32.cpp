/*
 * Moves a u32 member between its object, text and archives. Parsing follows TokenToUnsigned, so
 * "-1" stores 4294967295 and a number past 32 bits saturates at that same value; Read names the
 * field to the archive, Write does not.
 */
#include "core/object/fields/FtNat32.h"

#include "core/archive/FiArchive.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

void FtNat32::ParseText(void* object, FcTextSource& source) const
{
    char token[100];
    source.ReadToken(token, sizeof(token));
    Member<u32>(object) = TokenToUnsigned(token);
}

void FtNat32::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    archive.Nat32(&Member<u32>(object));
}

void FtNat32::PrintText(const void* object, FcTextSink& sink) const
{
    sink.WriteUnsigned(Member<u32>(object));
}

void FtNat32::Write(const void* object, FiOutputArchive& archive) const
{
    archive.Nat32(Member<u32>(object));
}
