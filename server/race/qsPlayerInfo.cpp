/*
 * Gives each pilot index its name and moves player records through archives. One field list drives
 * both Write and Read, so the two directions keep the same order and conversions.
 */
#include "server/race/qsPlayerInfo.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"

namespace {

// The position is the character index, so reordering the names gives every stored or received
// character another pilot.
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

namespace {

// The two communicator flags travel as bits of one byte.
u8 CommunicatorBits(const qsPlayerInfo& info)
{
    // Any non-zero flag becomes its bit: flags 0 and 5 give 0x02, which reads back as 0 and 1.
    return static_cast<u8>((info.communicator1 != 0 ? kFirstCommunicator : 0) |
                           (info.communicator2 != 0 ? kSecondCommunicator : 0));
}

void SetCommunicatorBits(qsPlayerInfo& info, u8 bits)
{
    info.communicator1 = (bits & kFirstCommunicator) != 0 ? 1 : 0;
    info.communicator2 = (bits & kSecondCommunicator) != 0 ? 1 : 0;
}

}  // namespace

// The order of these calls is the wire order; moving one breaks exchange with consoles that use
// the old order. A character of 70000 would travel as 4464, its low 16 bits.
constexpr auto kPlayerInfoFields = [](auto& io, auto& info) {
    io("name", info.name);
    io("character", FcStoredAs<u16>(info.character));
    io("online-id", info.online_id);
    io.Computed("communicator", info, CommunicatorBits, SetCommunicatorBits);
    io("human", FcStoredAs<bool>(info.human));
    io("auto_gears", FcStoredAs<bool>(info.auto_gears));
};

FiOutputArchive& Write(FiOutputArchive& archive, const qsPlayerInfo& info)
{
    return FcWriteFields(archive, info, kPlayerInfoFields);
}

FiInputArchive& Read(FiInputArchive& archive, qsPlayerInfo& info)
{
    return FcReadFields(archive, info, kPlayerInfoFields);
}
