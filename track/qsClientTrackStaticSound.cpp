#include "track/qsClientTrackStaticSound.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const qsClientTrackStaticSound& sound)
{
    archive.BeginBlock("qsClientTrackStaticSound");
    archive.String(sound.sound_name);
    archive.String(sound.bank_name);
    Write(archive, sound.position);
    archive.Float32(sound.range);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsClientTrackStaticSound& sound)
{
    if (!archive.BeginBlock("qsClientTrackStaticSound")) {
        return archive;
    }
    archive.FieldName("sound_name");
    archive.String(sound.sound_name);
    archive.FieldName("bank_name");
    archive.String(sound.bank_name);
    archive.FieldName("position");
    Read(archive, sound.position);
    archive.FieldName("range");
    archive.Float32(&sound.range);
    archive.EndBlock();
    return archive;
}
