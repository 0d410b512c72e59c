#include "sim/ai/qcAIAvoidanceKnowledge.h"

#include "core/archive/FiArchive.h"

void ReadAvoidanceKnowledge(qcAIAvoidanceKnowledge& record, FiInputArchive& archive)
{
    if (!archive.BeginBlock("qcAIAvoidanceKnowledge")) {
        return;
    }
    archive.FieldName("min_x");
    archive.Float32(&record.min_x);
    archive.FieldName("min_y");
    archive.Float32(&record.min_y);
    archive.FieldName("min_z");
    archive.Float32(&record.min_z);
    archive.FieldName("max_x");
    archive.Float32(&record.max_x);
    archive.FieldName("max_y");
    archive.Float32(&record.max_y);
    archive.FieldName("max_z");
    archive.Float32(&record.max_z);
    archive.EndBlock();
}

FiOutputArchive& Write(FiOutputArchive& archive, const qcAIAvoidanceKnowledge& record)
{
    archive.BeginBlock("qcAIAvoidanceKnowledge");
    archive.Float32(record.min_x);
    archive.Float32(record.min_y);
    archive.Float32(record.min_z);
    archive.Float32(record.max_x);
    archive.Float32(record.max_y);
    archive.Float32(record.max_z);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qcAIAvoidanceKnowledge& record)
{
    ReadAvoidanceKnowledge(record, archive);
    return archive;
}
