/*
 * Saves and loads a static sound record through one shared list of fields. Writer and reader both
 * run kStaticSoundFields, so a name or an order changed there changes both directions together.
 */
#include "track/qsClientTrackStaticSound.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

constexpr auto kStaticSoundFields = [](auto& io, auto& sound) {
    io("sound_name", sound.sound_name);
    io("bank_name", sound.bank_name);
    io("position", sound.position);
    io("range", sound.range);
};

FiOutputArchive& Write(FiOutputArchive& archive, const qsClientTrackStaticSound& sound)
{
    return FcWriteRecord(archive, "qsClientTrackStaticSound", sound, kStaticSoundFields);
}

FiInputArchive& Read(FiInputArchive& archive, qsClientTrackStaticSound& sound)
{
    return FcReadRecord(archive, "qsClientTrackStaticSound", sound, kStaticSoundFields);
}
