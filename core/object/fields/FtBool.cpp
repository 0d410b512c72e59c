#include "core/object/fields/FtBool.h"

#include "core/archive/FiArchive.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

void FtBool::ParseText(void* object, FcTextSource& source) const
{
    source.ReadBool(Member<bool>(object));
}

void FtBool::Read(void* object, FiInputArchive& archive) const
{
    archive.FieldName(GetName());
    archive.Bool(&Member<bool>(object));
}

void FtBool::PrintText(const void* object, FcTextSink& sink) const
{
    // Any non-zero byte is true; read as a byte so no other value is assumed.
    sink.Write(Member<u8>(object) != 0 ? "true" : "false");
}

void FtBool::Write(const void* object, FiOutputArchive& archive) const
{
    archive.Bool(Member<u8>(object) != 0);
}
