/*
 * Works out the corners of an oriented box, and moves the box to and from archives with one field
 * list for both directions.
 */
#include "core/maths/FcBox.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

#include <initializer_list>

void FcBox::GetCorners(FcVector out[8]) const
{
    // Each axis is scaled to half an edge, so adding or subtracting the three reaches the corners.
    // With the default axes, a centre x of 5 and an x extent of 2 put them at x 3 and 7.
    const FcVector x = x_axis * extents.x;
    const FcVector y = y_axis * extents.y;
    const FcVector z = z_axis * extents.z;
    out[0] = centre - x - y - z;
    out[1] = centre + x - y - z;
    out[2] = centre + x + y - z;
    out[3] = centre - x + y - z;
    out[4] = centre - x - y + z;
    out[5] = centre + x - y + z;
    out[6] = centre + x + y + z;
    out[7] = centre - x + y + z;
}

constexpr auto kBoxFields = [](auto& io, auto& box) {
    io("centre", box.centre);
    io("x_axis", box.x_axis);
    io("y_axis", box.y_axis);
    io("z_axis", box.z_axis);
    io("extents", box.extents);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcBox& box)
{
    return FcWriteRecord(archive, "FcBox", box, kBoxFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcBox& box)
{
    return FcReadRecord(archive, "FcBox", box, kBoxFields);
}
