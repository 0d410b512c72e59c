#include "core/containers/FcFlags.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const FcFlags& flags)
{
    archive.BeginBlock("FcFlags");
    archive.Nat32(flags.bits);
    archive.EndBlock();
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, FcFlags& flags)
{
    if (!archive.BeginBlock("FcFlags")) {
        return archive;
    }
    archive.FieldName("bits");
    archive.Nat32(&flags.bits);
    archive.EndBlock();
    return archive;
}
