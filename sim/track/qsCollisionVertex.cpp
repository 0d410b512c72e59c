#include "sim/track/qsCollisionVertex.h"

#include "core/archive/FiArchive.h"

FcVector qsCollisionVertex::GetWorldPosition() const
{
    return {position.x * kHorizontalStep, position.y * kVerticalStep, position.z * kHorizontalStep};
}

FcColour qsCollisionVertex::GetColour() const
{
    const float to5 = 1.0f / 31.0f;
    const float to6 = 1.0f / 63.0f;
    return {static_cast<float>(colour >> 11) * to5, static_cast<float>((colour >> 5) & 63) * to6,
            static_cast<float>(colour & 31) * to5};
}

FiOutputArchive& Write(FiOutputArchive& archive, const qsCollisionVertex& vertex)
{
    archive.BeginBlock("qsCollisionVertex");
    archive.Int16(vertex.position.x);
    archive.Int16(vertex.position.y);
    archive.Int16(vertex.position.z);
    archive.Nat16(vertex.colour);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsCollisionVertex& vertex)
{
    if (!archive.BeginBlock("qsCollisionVertex")) {
        return archive;
    }
    archive.FieldName("position.x");
    archive.Int16(&vertex.position.x);
    archive.FieldName("position.y");
    archive.Int16(&vertex.position.y);
    archive.FieldName("position.z");
    archive.Int16(&vertex.position.z);
    archive.FieldName("colour");
    archive.Nat16(&vertex.colour);
    archive.EndBlock();
    return archive;
}
