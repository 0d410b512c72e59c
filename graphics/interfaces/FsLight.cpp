/*
 * Stores and loads a light as a named record, with Write and Read both driven by a single field
 * list.
 */
#include "graphics/interfaces/FsLight.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

// A member added to FsLight is stored only once it is listed here too.
constexpr auto kLightFields = [](auto& io, auto& light) {
    io("type", light.type);
    io("colour", light.colour);
    io("position", light.position);
    io("direction", light.direction);
    io("range", light.range);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FsLight& light)
{
    return FcWriteRecord(archive, "FsLight", light, kLightFields);
}

FiInputArchive& Read(FiInputArchive& archive, FsLight& light)
{
    return FcReadRecord(archive, "FsLight", light, kLightFields);
}
