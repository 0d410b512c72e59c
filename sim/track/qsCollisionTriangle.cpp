/*
 * Writes and reads a collision triangle through one field list, so that both directions keep the
 * same field order.
 */
#include "sim/track/qsCollisionTriangle.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

// triangle is generic because it is const when written and changeable when read.
constexpr auto kTriangleFields = [](auto& io, auto& triangle) {
    io("plane", triangle.plane);
    io.Named("indices", triangle.indices);
    io("surface_type", triangle.surface_type);
};

FiOutputArchive& Write(FiOutputArchive& archive, const qsCollisionTriangle& triangle)
{
    return FcWriteRecord(archive, "qsCollisionTriangle", triangle, kTriangleFields);
}

FiInputArchive& Read(FiInputArchive& archive, qsCollisionTriangle& triangle)
{
    return FcReadRecord(archive, "qsCollisionTriangle", triangle, kTriangleFields);
}
