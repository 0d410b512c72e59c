/*
 * Reads and writes the six bounds of an avoidance box as a named record, with one field list
 * serving both directions so that names and order cannot drift apart.
 */
#include "sim/ai/qcAIAvoidanceKnowledge.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

// Being generic, it binds to a const record when writing and a mutable one when reading.
constexpr auto kAvoidanceFields = [](auto& io, auto& record) {
    io("min_x", record.min_x);
    io("min_y", record.min_y);
    io("min_z", record.min_z);
    io("max_x", record.max_x);
    io("max_y", record.max_y);
    io("max_z", record.max_z);
};

void ReadAvoidanceKnowledge(qcAIAvoidanceKnowledge& record, FiInputArchive& archive)
{
    FcReadRecord(archive, "qcAIAvoidanceKnowledge", record, kAvoidanceFields);
}

FiOutputArchive& Write(FiOutputArchive& archive, const qcAIAvoidanceKnowledge& record)
{
    return FcWriteRecord(archive, "qcAIAvoidanceKnowledge", record, kAvoidanceFields);
}

FiInputArchive& Read(FiInputArchive& archive, qcAIAvoidanceKnowledge& record)
{
    return FcReadRecord(archive, "qcAIAvoidanceKnowledge", record, kAvoidanceFields);
}
