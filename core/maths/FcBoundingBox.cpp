/*
 * Keeps an axis-aligned box as six limits and a flag, grows it point by point and moves it to and
 * from archives. Starting from an invalid box, the first Include sets both limits of each axis to
 * the point, and later ones only move them outwards. One field list serves writing and reading, so
 * both use the same names and order.
 */
#include "core/maths/FcBoundingBox.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

#include <initializer_list>

FcBoundingBox& FcBoundingBox::operator=(const FcBoundingBox& other)
{
    // After copying an invalid box the two can still compare unequal, because == also looks at the
    // coordinates kept here.
    valid = other.valid;
    if (other.valid) {
        xmin = other.xmin;
        ymin = other.ymin;
        zmin = other.zmin;
        xmax = other.xmax;
        ymax = other.ymax;
        zmax = other.zmax;
    }
    return *this;
}

void FcBoundingBox::Set(float x0, float y0, float z0, float x1, float y1, float z1)
{
    // Equal limits pass, so a flat box or a single point is valid.
    if (x0 > x1 || y0 > y1 || z0 > z1) {
        valid = false;
        return;
    }
    xmin = x0;
    ymin = y0;
    zmin = z0;
    xmax = x1;
    ymax = y1;
    zmax = z1;
    valid = true;
}

constexpr auto kBoundingBoxFields = [](auto& io, auto& box) {
    io("xmin", box.xmin);
    io("xmax", box.xmax);
    io("ymin", box.ymin);
    io("ymax", box.ymax);
    io("zmin", box.zmin);
    io("zmax", box.zmax);
    io("valid", box.valid);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcBoundingBox& box)
{
    return FcWriteRecord(archive, "FcBoundingBox", box, kBoundingBoxFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcBoundingBox& box)
{
    return FcReadRecord(archive, "FcBoundingBox", box, kBoundingBoxFields);
}

void FcBoundingBox::Include(float x, float y, float z)
{
    if (!valid) {
        xmin = xmax = x;
        ymin = ymax = y;
        zmin = zmax = z;
        valid = true;
        return;
    }
    // An axis running from 2 to 5 becomes 2 to 7 when 7 is included.
    xmin = x < xmin ? x : xmin;
    ymin = y < ymin ? y : ymin;
    zmin = z < zmin ? z : zmin;
    xmax = x > xmax ? x : xmax;
    ymax = y > ymax ? y : ymax;
    zmax = z > zmax ? z : zmax;
}
