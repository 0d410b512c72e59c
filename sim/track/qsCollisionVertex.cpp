/*
 * Turns packed collision vertices into world positions and colours, and writes and reads them
 * through one field list.
 */
#include "sim/track/qsCollisionVertex.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

FcVector qsCollisionVertex::GetWorldPosition() const
{
    return {position.x * kHorizontalStep, position.y * kVerticalStep, position.z * kHorizontalStep};
}

FcColour qsCollisionVertex::GetColour() const
{
    const float to5 = 1.0f / 31.0f;
    const float to6 = 1.0f / 63.0f;
    // The default 0x7BEF splits into 15, 31 and 15: 15/31 = 0.484 for red and blue, 31/63 = 0.492
    // for green. Red needs no mask, as the shift leaves five bits.
    return {static_cast<float>(colour >> 11) * to5, static_cast<float>((colour >> 5) & 63) * to6,
            static_cast<float>(colour & 31) * to5};
}

constexpr auto kVertexFields = [](auto& io, auto& vertex) {
    io("position.x", vertex.position.x);
    io("position.y", vertex.position.y);
    io("position.z", vertex.position.z);
    io("colour", vertex.colour);
};

FiOutputArchive& Write(FiOutputArchive& archive, const qsCollisionVertex& vertex)
{
    return FcWriteRecord(archive, "qsCollisionVertex", vertex, kVertexFields);
}

FiInputArchive& Read(FiInputArchive& archive, qsCollisionVertex& vertex)
{
    return FcReadRecord(archive, "qsCollisionVertex", vertex, kVertexFields);
}
