/*
 * Estimates lengths, tests distances and converts vectors to and from archive records and text.
 * Both measuring methods avoid the square root.
 */
#include "core/maths/FcVector.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/maths/NumberListText.h"

#include <cmath>

float FcVector::ApproxLength() const
{
    // Not sorted fully: the smaller of |y| and |z| always takes 0.34375.
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float az = std::fabs(z);
    const float hi = ay > az ? ay : az;
    const float lo = ay > az ? az : ay;
    if (ax > hi) {
        return ax + 0.25f * hi + 0.34375f * lo;
    }
    return hi + 0.25f * ax + 0.34375f * lo;
}

bool FcVector::IsWithinDistance(const FcVector& other, float d) const
{
    // Cheap per-axis rejections first; every test is false for a NaN d.
    const float dx = x - other.x;
    const float dy = y - other.y;
    const float dz = z - other.z;
    // A negative d must be turned away here, since squaring it below would make it positive.
    if (!(std::fabs(dz) <= d) || !(std::fabs(dx) <= d) || !(std::fabs(dy) <= d)) {
        return false;
    }
    // The axis tests only bound a cube: the offset (1, 1, 1) passes them for d = 1 but fails here,
    // as 3 > 1.
    return dx * dx + dy * dy + dz * dz <= d * d;
}

// The sum is complete before it is stored, so out may be a or b.
FcVector& FcVector::Add(FcVector& out, const FcVector& a, const FcVector& b)
{
    out = a + b;
    return out;
}

constexpr auto kVectorFields = [](auto& io, auto& v) {
    io("x", v.x);
    io("y", v.y);
    io("z", v.z);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcVector& v)
{
    return FcWriteRecord(archive, "FcVector", v, kVectorFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcVector& v)
{
    return FcReadRecord(archive, "FcVector", v, kVectorFields);
}

FcTextSink& PrintText(FcTextSink& sink, const FcVector& v)
{
    const float values[3] = {v.x, v.y, v.z};
    PrintNumberList(sink, values, 3, " , ");
    return sink;
}

FcTextSource& ParseText(FcTextSource& source, FcVector& v)
{
    float values[3];
    ParseNumberList(source, values, 3);
    v = {values[0], values[1], values[2]};
    return source;
}
