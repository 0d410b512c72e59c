/*
 * Moves a colour to and from archives and text. The archive form goes by field name through one
 * list shared by both directions, while the text form goes by place through an array of three
 * floats.
 */
#include "core/maths/FcColour.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/maths/NumberListText.h"

constexpr auto kColourFields = [](auto& io, auto& colour) {
    io("r", colour.r);
    io("g", colour.g);
    io("b", colour.b);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcColour& colour)
{
    return FcWriteRecord(archive, "FcColour", colour, kColourFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcColour& colour)
{
    return FcReadRecord(archive, "FcColour", colour, kColourFields);
}

FcTextSink& PrintText(FcTextSink& sink, const FcColour& colour)
{
    // The text carries no names, so this order must match the one ParseText assigns from.
    const float values[3] = {colour.r, colour.g, colour.b};
    PrintNumberList(sink, values, 3, " , ");
    return sink;
}

FcTextSource& ParseText(FcTextSource& source, FcColour& colour)
{
    float values[3];
    ParseNumberList(source, values, 3);
    colour = {values[0], values[1], values[2]};
    return source;
}
