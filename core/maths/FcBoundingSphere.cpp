#include "core/maths/FcBoundingSphere.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const FcBoundingSphere& sphere)
{
    archive.BeginBlock("FcBoundingSphere");
    Write(archive, sphere.position);
    archive.Float32(sphere.radius);
    archive.Float32(sphere.radius_squared);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcBoundingSphere& sphere)
{
    if (!archive.BeginBlock("FcBoundingSphere")) {
        return archive;
    }
    archive.FieldName("position");
    Read(archive, sphere.position);
    archive.FieldName("radius");
    archive.Float32(&sphere.radius);
    archive.FieldName("radius_squared");
    archive.Float32(&sphere.radius_squared);
    archive.EndBlock();
    return archive;
}
