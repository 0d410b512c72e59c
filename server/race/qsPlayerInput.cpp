#include "server/race/qsPlayerInput.h"

#include "core/archive/FiArchive.h"

namespace {

// Bytes of one entry on the wire.
constexpr u32 kEntryBytes = 19;
constexpr u8 kPlayerPlaces = 8;

} // namespace

FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInput& input)
{
    archive.Nat8(input.player);
    input.yoke.Write(archive);
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsPlayerInput& input)
{
    archive.FieldName("item");
    archive.Nat8(&input.player);
    input.yoke.Read(archive);
    return archive;
}

FiOutputArchive& WritePlayerInputs(FiOutputArchive& archive, const FcArray<qsPlayerInput>& inputs)
{
    archive.BeginBlock("FcArray");
    archive.Nat32(inputs.count);
    for (const qsPlayerInput& input : inputs) {
        Write(archive, input);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& ReadPlayerInputs(FiInputArchive& archive, FcArray<qsPlayerInput>& inputs)
{
    inputs.count = 0;
    if (!archive.BeginBlock("FcArray")) {
        return archive;
    }
    u32 count = 0;
    archive.FieldName("item_count");
    archive.Nat32(&count);
    if (archive.Failed()) {
        return archive;
    }
    const u32 remaining = archive.Remaining();
    if (count > qsPlayerInput::kMaxEntries) {
        archive.Fail("more than eight inputs in one send");
        return archive;
    }
    if (remaining != FiInputArchive::kRemainingUnknown && u64(count) * kEntryBytes > remaining) {
        archive.Fail("input count beyond the data");
        return archive;
    }
    if (count > inputs.capacity && !inputs.SetCapacity(count)) {
        archive.Fail("out of memory for the inputs");
        return archive;
    }
    for (u32 i = 0; i < count; ++i) {
        inputs.items[i] = qsPlayerInput();
        Read(archive, inputs.items[i]);
        if (inputs.items[i].player >= kPlayerPlaces) {
            archive.Fail("input for a player index beyond the eight places");
        }
        if (archive.Failed()) {
            return archive;
        }
    }
    inputs.count = count;
    archive.EndBlock();
    return archive;
}
