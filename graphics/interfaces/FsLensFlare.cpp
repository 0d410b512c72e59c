#include "graphics/interfaces/FsLensFlare.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const FsLensFlare& flare)
{
    archive.BeginBlock("FsLensFlare");
    Write(archive, flare.intensity);
    archive.Float32(flare.nominal_distance);
    archive.Nat16(flare.options);
    archive.Nat8(flare.streak_intensity);
    archive.Nat32(flare.argb);
    Write(archive, flare.position);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FsLensFlare& flare)
{
    if (!archive.BeginBlock("FsLensFlare")) {
        return archive;
    }
    archive.FieldName("intensity");
    Read(archive, flare.intensity);
    archive.FieldName("nominal_distance");
    archive.Float32(&flare.nominal_distance);
    archive.FieldName("options");
    archive.Nat16(&flare.options);
    archive.FieldName("streak_intensity");
    archive.Nat8(&flare.streak_intensity);
    archive.FieldName("argb");
    archive.Nat32(&flare.argb);
    archive.FieldName("position");
    Read(archive, flare.position);
    archive.EndBlock();
    return archive;
}
