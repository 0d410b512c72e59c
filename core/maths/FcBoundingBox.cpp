#include "core/maths/FcBoundingBox.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

#include <initializer_list>

FcBoundingBox& FcBoundingBox::operator=(const FcBoundingBox& other)
{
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
