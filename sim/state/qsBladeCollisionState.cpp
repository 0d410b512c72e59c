#include "sim/state/qsBladeCollisionState.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& WriteBladeCollisionState(FiOutputArchive& archive, const qsBladeCollisionState& collision)
{
    archive.BeginBlock("qsBladeCollisionState");
    Write(archive, collision.delta);
    Write(archive, collision.normal);
    Write(archive, collision.velocity);
    archive.Nat8(collision.type);
    archive.EndBlock();
    return archive;
}

FiInputArchive& ReadBladeCollisionState(FiInputArchive& archive, qsBladeCollisionState& collision)
{
    if (!archive.BeginBlock("qsBladeCollisionState")) {
        return archive;
    }
    archive.FieldName("delta");
    Read(archive, collision.delta);
    archive.FieldName("normal");
    Read(archive, collision.normal);
    archive.FieldName("velocity");
    Read(archive, collision.velocity);
    archive.FieldName("type");
    archive.Nat8(&collision.type);
    archive.EndBlock();
    return archive;
}
