/*
 * Moves one float member between its object and text or an archive, finding it by the descriptor's
 * offset.
 */
#include "core/object/fields/FtFloat32.h"

#include "core/archive/FiArchive.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

void FtFloat32::ParseText(void* object, FcTextSource& source) const
{
    char token[100];
    source.ReadToken(token, sizeof(token));
    // A token such as 1e50 lies beyond the float range and is stored as infinity.
    Member<float>(object) = TokenToFloat(token);
}

void FtFloat32::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    archive.Float32(&Member<float>(object));
}

void FtFloat32::PrintText(const void* object, FcTextSink& sink) const
{
    sink.WriteNumber(Member<float>(object));
}

void FtFloat32::Write(const void* object, FiOutputArchive& archive) const
{
    archive.Float32(Member<float>(object));
}
