/*
 * Packs a race keyframe into the compact block that a remote console gets, and unpacks it there.
 * QuantiseKeyframe feeds Write, and Read feeds ExpandCompactKeyframe. Write and Read share one
 * field list, so both ends walk the same order.
 */
#include "server/remote/qsCompactKeyframe.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

void QuantiseKeyframe(qsCompactKeyframe& out, const qsServerKeyframe& keyframe, const u32 (&powerMoves)[8])
{
    out = qsCompactKeyframe();
    out.server_time = keyframe.server_time;
    for (u32 slot = 0; slot < qsCompactKeyframe::kSlots; ++slot) {
        // Quantised against the block's server time, which therefore has to be set before the
        // loop.
        QuantiseBladeState(out.samples[slot], keyframe.blades[slot], out.server_time, powerMoves[slot]);
    }
}

void ExpandCompactKeyframe(qsServerKeyframe& out, const qsCompactKeyframe& compact)
{
    // The block carries no blade count, so eight is set whatever the sender had.
    out.blade_count = qsCompactKeyframe::kSlots;
    out.server_time = compact.server_time;
    for (u32 slot = 0; slot < qsCompactKeyframe::kSlots; ++slot) {
        ExpandKeySample(out.blades[slot], compact.samples[slot], compact.server_time);
    }
}

constexpr auto kCompactFields = [](auto& io, auto& compact) {
    io("server_time", compact.server_time);
    for (auto& sample : compact.samples) {
        io.With("sample", sample, WriteKeySample, ReadKeySample);
    }
};

FiOutputArchive& Write(FiOutputArchive& archive, const qsCompactKeyframe& compact)
{
    return FcWriteFields(archive, compact, kCompactFields);
}

FiInputArchive& Read(FiInputArchive& archive, qsCompactKeyframe& compact)
{
    compact = qsCompactKeyframe();
    return FcReadFields(archive, compact, kCompactFields);
}
