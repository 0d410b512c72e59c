/*
 * Stores and loads a lens flare through one field list that both directions share, so the names
 * and their order cannot drift apart.
 */
#include "graphics/interfaces/FsLensFlare.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

// Generic in io and flare, so it takes the const flare of Write and the mutable one of Read.
constexpr auto kLensFlareFields = [](auto& io, auto& flare) {
    io("intensity", flare.intensity);
    io("nominal_distance", flare.nominal_distance);
    io("options", flare.options);
    io("streak_intensity", flare.streak_intensity);
    io("argb", flare.argb);
    io("position", flare.position);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FsLensFlare& flare)
{
    return FcWriteRecord(archive, "FsLensFlare", flare, kLensFlareFields);
}

FiInputArchive& Read(FiInputArchive& archive, FsLensFlare& flare)
{
    return FcReadRecord(archive, "FsLensFlare", flare, kLensFlareFields);
}
