#include "sim/track/qsCollisionTriangle.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const qsCollisionTriangle& triangle)
{
    archive.BeginBlock("qsCollisionTriangle");
    Write(archive, triangle.plane);
    archive.FieldName("indices");
    archive.Nat16Array(triangle.indices, 3);
    archive.Int8(triangle.surface_type);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsCollisionTriangle& triangle)
{
    if (!archive.BeginBlock("qsCollisionTriangle")) {
        return archive;
    }
    archive.FieldName("plane");
    Read(archive, triangle.plane);
    archive.FieldName("indices");
    archive.Nat16Array(triangle.indices, 3);
    archive.FieldName("surface_type");
    archive.Int8(&triangle.surface_type);
    archive.EndBlock();
    return archive;
}
