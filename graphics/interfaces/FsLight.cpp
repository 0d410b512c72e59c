#include "graphics/interfaces/FsLight.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const FsLight& light)
{
    // Under the type the reader opens: a text file holds the light as a
    // block of that type (the binary form stores no block types).
    archive.BeginBlock("FsLight");
    archive.Int32(light.type);
    Write(archive, light.colour);
    Write(archive, light.position);
    Write(archive, light.direction);
    archive.Float32(light.range);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FsLight& light)
{
    if (!archive.BeginBlock("FsLight")) {
        return archive;
    }
    archive.FieldName("type");
    archive.Int32(&light.type);
    archive.FieldName("colour");
    Read(archive, light.colour);
    archive.FieldName("position");
    Read(archive, light.position);
    archive.FieldName("direction");
    Read(archive, light.direction);
    archive.FieldName("range");
    archive.Float32(&light.range);
    archive.EndBlock();
    return archive;
}
