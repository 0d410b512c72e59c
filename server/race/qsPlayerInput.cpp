#include "server/race/qsPlayerInput.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInput& input)
{
    archive.Nat8(input.player);
    return input.yoke.Write(archive);
}

FiInputArchive& Read(FiInputArchive& archive, qsPlayerInput& input)
{
    archive.Nat8(&input.player);
    return input.yoke.Read(archive);
}
