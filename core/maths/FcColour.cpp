#include "core/maths/FcColour.h"

#include "core/archive/FiArchive.h"
#include "core/maths/NumberListText.h"

FiOutputArchive& Write(FiOutputArchive& archive, const FcColour& colour)
{
    archive.BeginBlock("FcColour");
    archive.Float32(colour.r);
    archive.Float32(colour.g);
    archive.Float32(colour.b);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcColour& colour)
{
    if (!archive.BeginBlock("FcColour")) {
        return archive;
    }
    archive.FieldName("r");
    archive.Float32(&colour.r);
    archive.FieldName("g");
    archive.Float32(&colour.g);
    archive.FieldName("b");
    archive.Float32(&colour.b);
    archive.EndBlock();
    return archive;
}

FcTextSink& PrintText(FcTextSink& sink, const FcColour& colour)
{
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
