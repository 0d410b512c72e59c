#include "server/race/qsPlayerInfo.h"

#include "core/archive/FiArchive.h"

namespace {

const char* const kPilotNames[kCharacterCount] = {
    "zizor", "sun", "dodov", "vidod", "zoz", "deror", "ravovir", "dorova", "verire", "vuvuzev", "rivu", "vavezo",
};

constexpr u8 kFirstCommunicator = 0x01;
constexpr u8 kSecondCommunicator = 0x02;

}  // namespace

const char* GetPilotName(u32 character)
{
    return IsCharacterIndex(character) ? kPilotNames[character] : "";
}

FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInfo& info)
{
    archive.String(info.name);
    archive.Nat16(static_cast<u16>(info.character & 0xFFFFu));
    archive.Nat8Array(info.online_id, qsPlayerInfo::kOnlineIdBytes);
    const u8 communicators = static_cast<u8>((info.communicator1 != 0 ? kFirstCommunicator : 0) |
                                             (info.communicator2 != 0 ? kSecondCommunicator : 0));
    archive.Nat8(communicators);
    archive.Bool(info.human != 0);
    archive.Bool(info.auto_gears != 0);
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsPlayerInfo& info)
{
    u16 character = 0;
    u8 communicators = 0;
    bool human = true;
    bool autoGears = true;
    archive.FieldName("name");
    archive.String(info.name);
    archive.FieldName("character");
    archive.Nat16(&character);
    archive.FieldName("online-id");
    archive.Nat8Array(info.online_id, qsPlayerInfo::kOnlineIdBytes);
    archive.FieldName("communicator");
    archive.Nat8(&communicators);
    archive.FieldName("human");
    archive.Bool(&human);
    archive.FieldName("auto_gears");
    archive.Bool(&autoGears);
    info.character = character;
    info.communicator1 = (communicators & kFirstCommunicator) != 0 ? 1 : 0;
    info.communicator2 = (communicators & kSecondCommunicator) != 0 ? 1 : 0;
    info.human = human ? 1 : 0;
    info.auto_gears = autoGears ? 1 : 0;
    return archive;
}
