/*
 * Writing and reading go through one shared field list, so both use the same block name and the
 * same field name.
 */
#include "core/containers/FcFlags.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

constexpr auto kFlagsFields = [](auto& io, auto& flags) {
    io("bits", flags.bits);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcFlags& flags)
{
    return FcWriteRecord(archive, "FcFlags", flags, kFlagsFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcFlags& flags)
{
    return FcReadRecord(archive, "FcFlags", flags, kFlagsFields);
}
