#include "server/race/qsPlayerInfo.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInfo& info)
{
    archive.String(info.name);
    archive.Nat16(static_cast<u16>(info.character));
    archive.Nat8Array(info.online_id, sizeof(info.online_id));
    archive.Nat8(static_cast<u8>((info.communicator1 != 0 ? 1 : 0) | (info.communicator2 != 0 ? 2 : 0)));
    archive.Bool(info.human != 0);
    archive.Bool(info.auto_gears != 0);
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsPlayerInfo& info)
{
    qsPlayerInfo read = info;
    u16 character = 0;
    u8 communicators = 0;
    bool human = false;
    bool autoGears = false;
    archive.FieldName("name");
    archive.String(read.name);
    archive.FieldName("character");
    archive.Nat16(&character);
    archive.FieldName("online-id");
    archive.Nat8Array(read.online_id, sizeof(read.online_id));
    archive.FieldName("communicator");
    archive.Nat8(&communicators);
    archive.FieldName("human");
    archive.Bool(&human);
    archive.FieldName("auto_gears");
    archive.Bool(&autoGears);
    if (character >= qsPlayerInfo::kCharacterCount) {
        archive.Fail("character index beyond the twelve pilots");
    }
    if (archive.Failed()) {
        return archive;
    }
    read.character = character;
    read.communicator1 = communicators & 1;
    read.communicator2 = (communicators >> 1) & 1;
    read.human = human ? 1 : 0;
    read.auto_gears = autoGears ? 1 : 0;
    info = read;
    return archive;
}
