#include "core/maths/FcBox.h"

#include "core/archive/FiArchive.h"

#include <initializer_list>

void FcBox::GetCorners(FcVector out[8]) const
{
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

FiOutputArchive& Write(FiOutputArchive& archive, const FcBox& box)
{
    archive.BeginBlock("FcBox");
    for (const FcVector* v : {&box.centre, &box.x_axis, &box.y_axis, &box.z_axis, &box.extents}) {
        Write(archive, *v);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcBox& box)
{
    if (!archive.BeginBlock("FcBox")) {
        return archive;
    }
    struct Member {
        const char* name;
        FcVector* value;
    };
    const Member members[] = {{"centre", &box.centre}, {"x_axis", &box.x_axis}, {"y_axis", &box.y_axis},
                              {"z_axis", &box.z_axis}, {"extents", &box.extents}};
    for (const Member& m : members) {
        archive.FieldName(m.name);
        Read(archive, *m.value);
    }
    archive.EndBlock();
    return archive;
}
