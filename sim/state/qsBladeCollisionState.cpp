/*
 * Archives one collision as a named record. A single field list serves both the writer and the
 * reader, which keeps their fields and order the same; a change to the list changes the archived
 * form in both directions.
 */
#include "sim/state/qsBladeCollisionState.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

constexpr auto kCollisionFields = [](auto& io, auto& collision) {
    io("delta", collision.delta);
    io("normal", collision.normal);
    io("velocity", collision.velocity);
    io("type", collision.type);
};

FiOutputArchive& WriteBladeCollisionState(FiOutputArchive& archive, const qsBladeCollisionState& collision)
{
    return FcWriteRecord(archive, "qsBladeCollisionState", collision, kCollisionFields);
}

FiInputArchive& ReadBladeCollisionState(FiInputArchive& archive, qsBladeCollisionState& collision)
{
    return FcReadRecord(archive, "qsBladeCollisionState", collision, kCollisionFields);
}
