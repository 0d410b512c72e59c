/*
 * Stores and loads a triangle's transform as a record, with one field list for both directions, so
 * a field added there is written and read alike.
 */
#include "graphics/xbox/renderables/FcTriangle.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

constexpr auto kTriangleFields = [](auto& io, auto& triangle) {
    io("transform", triangle.transform);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcTriangle& triangle)
{
    return FcWriteRecord(archive, "FcTriangle", triangle, kTriangleFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcTriangle& triangle)
{
    return FcReadRecord(archive, "FcTriangle", triangle, kTriangleFields);
}
