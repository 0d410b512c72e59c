/*
 * Moves a sphere to and from archives through one field list shared by both directions, so their
 * names and order agree; the squared radius travels as a value of its own beside the radius.
 */
#include "core/maths/FcBoundingSphere.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

constexpr auto kBoundingSphereFields = [](auto& io, auto& sphere) {
    io("position", sphere.position);
    io("radius", sphere.radius);
    io("radius_squared", sphere.radius_squared);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcBoundingSphere& sphere)
{
    return FcWriteRecord(archive, "FcBoundingSphere", sphere, kBoundingSphereFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcBoundingSphere& sphere)
{
    return FcReadRecord(archive, "FcBoundingSphere", sphere, kBoundingSphereFields);
}
