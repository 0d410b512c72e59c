#include "core/maths/FcPlane.h"

#include "core/archive/FiArchive.h"

#include <cmath>

FiOutputArchive& Write(FiOutputArchive& archive, const FcPlane& plane)
{
    archive.BeginBlock("FcPlane");
    Write(archive, plane.n);
    archive.Float32(plane.d);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcPlane& plane)
{
    if (!archive.BeginBlock("FcPlane")) {
        return archive;
    }
    archive.FieldName("n");
    Read(archive, plane.n);
    archive.FieldName("d");
    archive.Float32(&plane.d);
    archive.EndBlock();
    return archive;
}
