/*
 * Moves an FcString member between its object, text and archives; parsing replaces the whole
 * string with one token.
 */
#include "core/object/fields/FtString.h"

#include "core/archive/FiArchive.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

void FtString::ParseText(void* object, FcTextSource& source) const
{
    // A quoted token may hold blanks; at most 999 characters.
    char token[1000];
    source.ReadToken(token, sizeof(token));
    Member<FcString>(object) = token;
}

void FtString::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    archive.String(Member<FcString>(object));
}

void FtString::PrintText(const void* object, FcTextSink& sink) const
{
    // The characters can be null, which must not reach the sink. ParseText has no matching case,
    // so a printed "(NULL)" reads back as ordinary characters.
    const char* characters = Member<FcString>(object).GetChars();
    sink.Write(characters != nullptr ? characters : "(NULL)");
}

void FtString::Write(const void* object, FiOutputArchive& archive) const
{
    archive.String(Member<FcString>(object));
}
