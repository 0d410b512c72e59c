#include "server/race/sLapData.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const sLapData& lap)
{
    archive.BeginBlock("sLapData");
    archive.Int32(lap.lap_count);
    archive.Nat8(lap.overall_position);
    archive.Float32(lap.last_lap_time);
    archive.Float32(lap.best_lap_time);
    archive.Float32(lap.total_race_time);
    archive.Float32(lap.server_time);
    archive.Float32(lap.target_time);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, sLapData& lap)
{
    if (!archive.BeginBlock("sLapData")) {
        return archive;
    }
    archive.FieldName("lap_count");
    archive.Int32(&lap.lap_count);
    archive.FieldName("overall_position");
    archive.Nat8(&lap.overall_position);
    archive.FieldName("last_lap_time");
    archive.Float32(&lap.last_lap_time);
    archive.FieldName("best_lap_time");
    archive.Float32(&lap.best_lap_time);
    archive.FieldName("total_race_time");
    archive.Float32(&lap.total_race_time);
    archive.FieldName("server_time");
    archive.Float32(&lap.server_time);
    archive.FieldName("target_time");
    archive.Float32(&lap.target_time);
    archive.EndBlock();
    return archive;
}
