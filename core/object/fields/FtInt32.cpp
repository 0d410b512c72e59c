/*
 * Converts an s32 member between its object, text and archives. Text input goes through
 * TokenToSigned, which saturates at the s32 limits; the archive side passes the value as one
 * Int32, named on reading but not on writing.
 */
#include "core/object/fields/FtInt32.h"

#include "core/archive/FiArchive.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

void FtInt32::ParseText(void* object, FcTextSource& source) const
{
    char token[100];
    source.ReadToken(token, sizeof(token));
    Member<s32>(object) = TokenToSigned(token);
}

void FtInt32::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    archive.Int32(&Member<s32>(object));
}

void FtInt32::PrintText(const void* object, FcTextSink& sink) const
{
    // A negative number in decimal is "-" and its magnitude; in hexadecimal
    // the 32-bit pattern.
    const s32 value = Member<s32>(object);
    if (!sink.hexadecimal && value < 0) {
        sink.Write("-");
        // Subtracting in unsigned arithmetic avoids signed overflow: -2147483648 has no positive
        // s32, yet this yields 2147483648.
        sink.WriteUnsigned(0u - static_cast<u32>(value));
    } else {
        sink.WriteUnsigned(static_cast<u32>(value));
    }
}

void FtInt32::Write(const void* object, FiOutputArchive& archive) const
{
    archive.Int32(Member<s32>(object));
}
