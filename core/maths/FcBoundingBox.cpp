#include "core/maths/FcBoundingBox.h"

#include "core/archive/FiArchive.h"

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

FiOutputArchive& Write(FiOutputArchive& archive, const FcBoundingBox& box)
{
    archive.BeginBlock("FcBoundingBox");
    for (float value : {box.xmin, box.xmax, box.ymin, box.ymax, box.zmin, box.zmax}) {
        archive.Float32(value);
    }
    archive.Bool(box.valid);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcBoundingBox& box)
{
    if (!archive.BeginBlock("FcBoundingBox")) {
        return archive;
    }
    struct Member {
        const char* name;
        float* value;
    };
    const Member members[] = {{"xmin", &box.xmin}, {"xmax", &box.xmax}, {"ymin", &box.ymin},
                              {"ymax", &box.ymax}, {"zmin", &box.zmin}, {"zmax", &box.zmax}};
    for (const Member& m : members) {
        archive.FieldName(m.name);
        archive.Float32(m.value);
    }
    archive.FieldName("valid");
    archive.Bool(&box.valid);
    archive.EndBlock();
    return archive;
}
