#include "graphics/xbox/renderables/FcTriangle.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const FcTriangle& triangle)
{
    archive.BeginBlock("FcTriangle");
    Write(archive, triangle.transform);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcTriangle& triangle)
{
    if (!archive.BeginBlock("FcTriangle")) {
        return archive;
    }
    archive.FieldName("transform");
    Read(archive, triangle.transform);
    archive.EndBlock();
    return archive;
}
