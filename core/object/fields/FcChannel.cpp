#include "core/object/fields/FcChannel.h"

#include "core/archive/FiArchive.h"
#include "core/object/fields/ValueText.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

FiOutputArchive& Write(FiOutputArchive& archive, const FcChannel& channel)
{
    archive.BeginBlock("FcChannel");
    archive.Float32(channel.value);
    archive.Nat32(channel.crc);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcChannel& channel)
{
    if (archive.BeginBlock("FcChannel")) {
        archive.FieldName("value");
        archive.Float32(&channel.value);
        archive.FieldName("crc");
        archive.Nat32(&channel.crc);
        archive.EndBlock();
    }
    return archive;
}

FcTextSink& PrintText(FcTextSink& sink, const FcChannel& channel)
{
    sink.Write("(");
    sink.WriteNumber(channel.value);
    sink.Write(" , ");
    sink.WriteUnsigned(channel.crc);
    sink.Write(")");
    return sink;
}

FcTextSource& ParseText(FcTextSource& source, FcChannel& channel)
{
    char bracket[1];
    char token[100];
    source.ReadToken(bracket, 1);
    source.ReadToken(token, sizeof(token));
    channel.value = TokenToFloat(token);
    source.SkipBlanks();
    source.ReadToken(token, sizeof(token));
    channel.crc = TokenToUnsigned(token);
    source.ReadToken(bracket, 1);
    return source;
}
