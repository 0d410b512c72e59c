#include "core/maths/FcPlane.h"

#include "core/archive/FiArchive.h"

#include <cmath>

void FcPlane::Set(const FcVector& normal, float distance)
{
    n = normal;
    d = distance;
    const float m = n.LengthSquared();
    if (std::fabs(m - 1.0f) < 0.000001f) {
        return;
    }
    const float r = 1.0f / std::sqrt(m);
    n *= r;
    d *= r;
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcPlane& plane)
{
    archive.BeginBlock("FcPlane");
    Write(archive, plane.n);
    archive.Float32(plane.d);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcPlane& plane)
{
    if (!archive.BeginBlock("FcPlane")) {
        return archive;
    }
    archive.FieldName("n");
    Read(archive, plane.n);
    archive.FieldName("d");
    archive.Float32(&plane.d);
    archive.EndBlock();
    return archive;
}
