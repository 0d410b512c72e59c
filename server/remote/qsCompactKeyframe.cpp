#include "server/remote/qsCompactKeyframe.h"

#include "core/archive/FiArchive.h"

void QuantiseKeyframe(qsCompactKeyframe& out, const qsServerKeyframe& keyframe, const u32 (&powerMoves)[8])
{
    out = qsCompactKeyframe();
    out.server_time = keyframe.server_time;
    for (u32 slot = 0; slot < qsCompactKeyframe::kSlots; ++slot) {
        QuantiseBladeState(out.samples[slot], keyframe.blades[slot], out.server_time, powerMoves[slot]);
    }
}

void ExpandCompactKeyframe(qsServerKeyframe& out, const qsCompactKeyframe& compact)
{
    out.blade_count = qsCompactKeyframe::kSlots;
    out.server_time = compact.server_time;
    for (u32 slot = 0; slot < qsCompactKeyframe::kSlots; ++slot) {
        ExpandKeySample(out.blades[slot], compact.samples[slot], compact.server_time);
    }
}

FiOutputArchive& Write(FiOutputArchive& archive, const qsCompactKeyframe& compact)
{
    archive.Float32(compact.server_time);
    for (const qsBladeKeySample& sample : compact.samples) {
        WriteKeySample(archive, sample);
    }
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsCompactKeyframe& compact)
{
    compact = qsCompactKeyframe();
    archive.FieldName("server_time");
    archive.Float32(&compact.server_time);
    for (qsBladeKeySample& sample : compact.samples) {
        archive.FieldName("sample");
        ReadKeySample(archive, sample);
    }
    return archive;
}
