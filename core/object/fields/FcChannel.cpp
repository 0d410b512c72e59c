/*
 * Stores a channel as an archive record and as bracketed text. Both archive directions pass
 * through one field list, while the text pair is written out by hand and must be kept in step.
 */
#include "core/object/fields/FcChannel.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/object/fields/ValueText.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

// The channel's type is left open because Write passes a const channel and Read a mutable one.
constexpr auto kChannelFields = [](auto& io, auto& channel) {
    io("value", channel.value);
    io("crc", channel.crc);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcChannel& channel)
{
    return FcWriteRecord(archive, "FcChannel", channel, kChannelFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcChannel& channel)
{
    return FcReadRecord(archive, "FcChannel", channel, kChannelFields);
}

FcTextSink& PrintText(FcTextSink& sink, const FcChannel& channel)
{
    sink.Write("(");
    sink.WriteNumber(channel.value);
    sink.Write(" , ");
    // The default kNoChannel prints as 4294967295, not as -1.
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
    // Converted at once, because the CRC is read into the same buffer.
    channel.value = TokenToFloat(token);
    source.SkipBlanks();
    source.ReadToken(token, sizeof(token));
    channel.crc = TokenToUnsigned(token);
    source.ReadToken(bracket, 1);
    return source;
}
