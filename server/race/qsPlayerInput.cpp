/*
 * Moves one player's controls through an archive, with a single field list for both directions.
 * The yoke goes through two small adapters because its own Write and Read are member functions,
 * while the field list takes free ones.
 */
#include "server/race/qsPlayerInput.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

namespace {

FiOutputArchive& WriteYoke(FiOutputArchive& archive, const qcYoke& yoke)
{
    return yoke.Write(archive);
}

FiInputArchive& ReadYoke(FiInputArchive& archive, qcYoke& yoke)
{
    return yoke.Read(archive);
}

} // namespace

// The player index comes first on the wire, then the yoke; both ends must agree on that order.
constexpr auto kPlayerInputFields = [](auto& io, auto& input) {
    io("player", input.player);
    io.With("yoke", input.yoke, WriteYoke, ReadYoke);
};

FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInput& input)
{
    return FcWriteFields(archive, input, kPlayerInputFields);
}

FiInputArchive& Read(FiInputArchive& archive, qsPlayerInput& input)
{
    return FcReadFields(archive, input, kPlayerInputFields);
}
