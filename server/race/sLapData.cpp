/*
 * Stores a lap record as a named block, with one field list for writing and reading so both keep
 * the same order.
 */
#include "server/race/sLapData.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

// This order is the wire order and differs from the struct's, so rearranging the members is
// harmless but rearranging these calls changes the format.
constexpr auto kLapFields = [](auto& io, auto& lap) {
    io("lap_count", lap.lap_count);
    io("overall_position", lap.overall_position);
    io("last_lap_time", lap.last_lap_time);
    io("best_lap_time", lap.best_lap_time);
    io("total_race_time", lap.total_race_time);
    io("server_time", lap.server_time);
    io("target_time", lap.target_time);
};

FiOutputArchive& Write(FiOutputArchive& archive, const sLapData& lap)
{
    return FcWriteRecord(archive, "sLapData", lap, kLapFields);
}

FiInputArchive& Read(FiInputArchive& archive, sLapData& lap)
{
    return FcReadRecord(archive, "sLapData", lap, kLapFields);
}
