/*
 * Writes and reads a plane as a named record, one field list serving both directions so that names
 * and order cannot drift apart.
 */
#include "core/maths/FcPlane.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

#include <cmath>

constexpr auto kPlaneFields = [](auto& io, auto& plane) {
    io("n", plane.n);
    io("d", plane.d);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcPlane& plane)
{
    return FcWriteRecord(archive, "FcPlane", plane, kPlaneFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcPlane& plane)
{
    return FcReadRecord(archive, "FcPlane", plane, kPlaneFields);
}
