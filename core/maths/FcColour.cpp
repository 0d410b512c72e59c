#include "core/maths/FcColour.h"

#include "core/archive/FiArchive.h"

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
