/*
 * Pins down the byte layout, the starting values and the class registration of the records and
 * interfaces used in a race. The layout tests pass a value through Write into a memory archive,
 * compare the bytes or their number, and mostly feed them back through Read to compare the fields.
 * Byte arrays made by hand cover input that the writer would not produce, such as odd flag values
 * or a count larger than the data. The other tests look at freshly built objects, at the
 * registered parents and fields, and at the default switch set.
 */
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/object/FcClass.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "core/switches/FcSwitchSet.h"
#include "server/race/qcServerPlayer.h"
#include "server/race/qiClientConnection.h"
#include "server/race/qiServerConnection.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qsRaceSettings.h"
#include "server/race/qsVoicePacketList.h"
#include "server/race/sLapData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the bytes out, since the archive is a local of the caller and is gone when that returns.
std::vector<u8> Bytes(const FcMemoryOutputArchive& archive)
{
    return std::vector<u8>(archive.Data(), archive.Data() + archive.Size());
}

template <typename T>
std::vector<u8> WriteBytes(const T& value)
{
    FcMemoryOutputArchive out;
    Write(out, value);
    return Bytes(out);
}

// Bytes left over count as a failure too, so a reader that skips the last field is caught even
// though the archive itself reports no error.
template <typename T>
bool ReadBytes(const std::vector<u8>& bytes, T& value)
{
    FcMemoryInputArchive in(bytes.data(), static_cast<u32>(bytes.size()));
    Read(in, value);
    return !in.Failed() && in.AtEnd();
}

// auto_gears is set against its default of 1, so a reader that skips it is noticed. The online id
// stays at its zeros.
qsPlayerInfo SampleInfo()
{
    qsPlayerInfo info;
    info.name = "abc";
    info.character = 5;
    info.communicator1 = 1;
    info.communicator2 = 1;
    info.human = 1;
    info.auto_gears = 0;
    return info;
}

}  // namespace

TEST(PlayerInfoTest, DefaultIsHumanWithAutomaticGears)
{
    const qsPlayerInfo info;
    EXPECT_TRUE(info.name.IsEmpty());
    EXPECT_EQ(info.human, 1);
    EXPECT_EQ(info.auto_gears, 1);
    EXPECT_EQ(info.communicator1, 0);
    EXPECT_EQ(info.communicator2, 0);
    for (u8 b : info.online_id) {
        EXPECT_EQ(b, 0);
    }
}

TEST(PlayerInfoTest, WireBytes)
{
    // Twenty bytes: a 4-byte length with the low byte first, 3 characters without a terminator, 2
    // bytes of character, 8 of online id, then one each for the communicators, human and
    // auto_gears. Both communicators share the byte 0x03.
    const std::vector<u8> expected = {0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0x05, 0x00, 0, 0, 0, 0,
                                      0,    0,    0,    0,    0x03, 0x01, 0x00};
    EXPECT_EQ(WriteBytes(SampleInfo()), expected);
}

TEST(PlayerInfoTest, ReadsBackFieldByField)
{
    qsPlayerInfo info = SampleInfo();
    // The first and last bytes of the id differ, so a copy that is reversed or one byte off fails.
    info.online_id[0] = 0x11;
    info.online_id[7] = 0x88;
    qsPlayerInfo back;
    ASSERT_TRUE(ReadBytes(WriteBytes(info), back));
    EXPECT_EQ(back.name, info.name);
    EXPECT_EQ(back.character, 5u);
    EXPECT_EQ(back.online_id[0], 0x11);
    EXPECT_EQ(back.online_id[7], 0x88);
    EXPECT_EQ(back.communicator1, 1);
    EXPECT_EQ(back.communicator2, 1);
    EXPECT_EQ(back.human, 1);
    EXPECT_EQ(back.auto_gears, 0);
}

TEST(PlayerInfoTest, CharacterTravelsAsItsLow16Bits)
{
    qsPlayerInfo info;
    // Only two bytes are written, 0x45 and 0x23, so the leading 1 is lost and the reader gets
    // 0x2345 without an error.
    info.character = 0x12345;
    qsPlayerInfo back;
    ASSERT_TRUE(ReadBytes(WriteBytes(info), back));
    EXPECT_EQ(back.character, 0x2345u);
}

TEST(PlayerInfoTest, AnyNonZeroFlagCountsAsSet)
{
    // Communicator byte with other bits set, and flag bytes of 7 and 2.
    std::vector<u8> bytes = {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFD, 7, 2};
    qsPlayerInfo back;
    ASSERT_TRUE(ReadBytes(bytes, back));
    // The name has length 0, so the character begins right after the four length bytes.
    EXPECT_EQ(back.character, 3u);
    // 0xFD is 1111 1101 in binary: bit 0 is set and gives communicator1, bit 1 is clear and gives
    // communicator2, and the higher bits have no effect.
    EXPECT_EQ(back.communicator1, 1);
    EXPECT_EQ(back.communicator2, 0);
    // The bytes 7 and 2 both come back as exactly 1. Masking with 1 would not do, since 2 has its
    // lowest bit clear.
    EXPECT_EQ(back.human, 1);
    EXPECT_EQ(back.auto_gears, 1);
}

// The first member is read under the name the record was given (the field
// that holds it), as the writer writes it; every later one by its own.
TEST(PlayerInfoTest, ReaderNamesEveryFieldAfterTheFirst)
{
    const std::vector<u8> bytes = WriteBytes(SampleInfo());
    FcMemoryInputArchive in(bytes.data(), static_cast<u32>(bytes.size()));
    // Passes the reads on to the archive and keeps a text of the calls, which the loop below takes
    // apart.
    FcRecordingInputArchive log(&in);
    qsPlayerInfo back;
    Read(log, back);
    std::vector<std::string> names;
    const std::string calls = log.Calls();
    // Calls are separated by semicolons and "FieldName " is 10 characters long. For "FieldName
    // human;" at 0 the semicolon is at 15, so 15 - 0 - 10 = 5 characters are taken. Without a
    // semicolon the rest of the text is the name.
    for (size_t at = calls.find("FieldName "); at != std::string::npos; at = calls.find("FieldName ", at + 1)) {
        const size_t end = calls.find(';', at);
        names.push_back(calls.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10));
    }
    // Seven fields give five names: the first is left out, and the two communicators are read as
    // one.
    EXPECT_EQ(names, (std::vector<std::string>{"character", "online-id", "communicator", "human", "auto_gears"}));
}

TEST(PlayerInputTest, EmptyArrayIsItsCount)
{
    FcArray<qsPlayerInput> inputs;
    EXPECT_EQ(WriteBytes(inputs), (std::vector<u8>{0, 0, 0, 0}));
}

TEST(PlayerInputTest, EntriesTakeNineteenBytesAndReadBack)
{
    FcArray<qsPlayerInput> inputs;
    // The two entries set different members, so one read at the wrong offset cannot pass for the
    // other.
    qsPlayerInput a;
    a.player = 3;
    a.yoke.throttle.value = 1.0f;
    a.yoke.steer.value = -0.5f;
    a.yoke.gesture = 4;
    qsPlayerInput b;
    b.player = 6;
    b.yoke.brake.value = 0.25f;
    ASSERT_NE(inputs.Add(a), nullptr);
    ASSERT_NE(inputs.Add(b), nullptr);
    const std::vector<u8> bytes = WriteBytes(inputs);
    // A 4-byte count and two entries of 19 bytes make 42 bytes.
    EXPECT_EQ(bytes.size(), 4u + 19u * 2u);

    FcArray<qsPlayerInput> back;
    ASSERT_TRUE(ReadBytes(bytes, back));
    ASSERT_EQ(back.count, 2u);
    EXPECT_EQ(back[0].player, 3);
    EXPECT_EQ(back[0].yoke.throttle.value, 1.0f);
    EXPECT_EQ(back[0].yoke.steer.value, -0.5f);
    EXPECT_EQ(back[0].yoke.gesture, 4u);
    EXPECT_EQ(back[1].player, 6);
    EXPECT_EQ(back[1].yoke.brake.value, 0.25f);
}

TEST(PlayerInputTest, CountBeyondTheDataFails)
{
    // The count, low byte first, is 0x7FFFFFFF, with only three bytes behind it. The read must
    // fail and leave the array empty, not filled up to the claimed size.
    const std::vector<u8> bytes = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    FcArray<qsPlayerInput> back;
    // The archive is used directly because ReadBytes also returns false for leftover bytes, and
    // here the failure itself is wanted.
    FcMemoryInputArchive in(bytes.data(), static_cast<u32>(bytes.size()));
    Read(in, back);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(back.count, 0u);
}

TEST(LapDataTest, TwentyFiveBytesInOrder)
{
    sLapData lap;
    lap.lap_count = -1;
    lap.overall_position = 2;
    lap.last_lap_time = 600.0f;
    lap.best_lap_time = 31.5f;
    lap.total_race_time = 12.25f;
    lap.server_time = 20.0f;
    lap.target_time = 40.0f;
    const std::vector<u8> bytes = WriteBytes(lap);
    // 4 bytes of lap count, 1 of position and five floats of 4 bytes make 25.
    ASSERT_EQ(bytes.size(), 25u);
    // A lap count of -1 is four bytes of 0xFF, so the position follows at index 4.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[4], 2);
    sLapData back;
    ASSERT_TRUE(ReadBytes(bytes, back));
    EXPECT_EQ(back.lap_count, -1);
    EXPECT_EQ(back.overall_position, 2);
    EXPECT_EQ(back.last_lap_time, 600.0f);
    EXPECT_EQ(back.best_lap_time, 31.5f);
    EXPECT_EQ(back.total_race_time, 12.25f);
    EXPECT_EQ(back.server_time, 20.0f);
    EXPECT_EQ(back.target_time, 40.0f);
}

TEST(VoicePacketListTest, OnePlusElevenBytesAPacket)
{
    qsVoicePacketList list;
    qsVoicePacket packet;
    packet.player = 1;
    for (u32 i = 0; i < qsVoicePacket::kDataBytes; ++i) {
        packet.data[i] = static_cast<u8>(0xA0 + i);
    }
    ASSERT_NE(list.packets.Add(packet), nullptr);
    // The same variable is changed and added again. The first entry still reads back as player 1,
    // so the list has to hold copies.
    packet.player = 2;
    ASSERT_NE(list.packets.Add(packet), nullptr);
    const std::vector<u8> bytes = WriteBytes(list);
    ASSERT_EQ(bytes.size(), 1u + 11u * 2u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 0xA0);
    // The second packet starts at 1 + 11 = 12: one count byte, then a player byte and ten data
    // bytes for the first packet.
    EXPECT_EQ(bytes[12], 2);

    qsVoicePacketList back;
    ASSERT_TRUE(ReadBytes(bytes, back));
    ASSERT_EQ(back.packets.count, 2u);
    EXPECT_EQ(back.packets[0].player, 1);
    EXPECT_EQ(back.packets[1].player, 2);
    EXPECT_EQ(back.packets[1].data[9], 0xA9);
}

TEST(VoicePacketListTest, ShortDataFailsAndLeavesNoPackets)
{
    // Three packets would need 33 bytes after the count, but only three follow. No partly read
    // packet may stay in the list.
    const std::vector<u8> bytes = {3, 1, 2, 3};
    qsVoicePacketList back;
    FcMemoryInputArchive in(bytes.data(), static_cast<u32>(bytes.size()));
    Read(in, back);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(back.packets.count, 0u);
}

TEST(RaceSettingsTest, Defaults)
{
    const qsRaceSettings settings;
    EXPECT_TRUE(settings.name.IsEmpty());
    EXPECT_EQ(settings.wanted_players, 0u);
    EXPECT_EQ(settings.fill_with_ai, 1);
    EXPECT_EQ(settings.ai_skill, 1.0f);
    for (float f : settings.character_factors) {
        EXPECT_EQ(f, 1.0f);
    }
    EXPECT_EQ(settings.lap_count, 0u);
    EXPECT_FALSE(settings.IsLaunchMode());
}

TEST(RaceSettingsTest, MultiplayerModes)
{
    struct Case {
        u32 mode;
        u8 multiplayer, hot_lap, challenge, elimination;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 1, 1, 0, 0}, {3, 1, 0, 0, 0},
        {4, 1, 0, 1, 0}, {5, 1, 0, 0, 1}, {6, 0, 0, 0, 0}, {99, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        qsRaceSettings settings;
        // Set beforehand so that a mode without these flags has to clear them. Left at their
        // defaults, a setter that only ever sets flags could pass.
        settings.hot_lap = 1;
        settings.elimination = 1;
        settings.SetMultiplayerMode(c.mode);
        EXPECT_EQ(settings.multiplayer, c.multiplayer) << c.mode;
        EXPECT_EQ(settings.hot_lap, c.hot_lap) << c.mode;
        EXPECT_EQ(settings.challenge, c.challenge) << c.mode;
        EXPECT_EQ(settings.elimination, c.elimination) << c.mode;
    }
}

TEST(PlayerClassTest, RegisteredFieldsInOrder)
{
    FiClass* c = qiPlayer::GetStaticClass();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetParent(), FiObject::GetStaticClass());
    // No object can be made from this class by name: it is registered for its fields and as a
    // parent.
    EXPECT_EQ(c->CreateInstance(FcString("p")), nullptr);
    const char* names[] = {"pid", "cid", "profile", "control_method"};
    const char* types[] = {"FtNat8", "FtNat8", "unknown", "FtNat32"};
    u32 i = 0;
    for (const FcFieldDescriptor* field = c->GetFields(); field != nullptr; field = field->GetNext(), ++i) {
        // Stops at a fifth field before the arrays of four are read past their end. The check
        // after the loop catches a missing one.
        ASSERT_LT(i, 4u);
        EXPECT_STREQ(field->GetName(), names[i]);
        EXPECT_STREQ(field->TypeName(), types[i]);
    }
    EXPECT_EQ(i, 4u);
    FiClass* server = qcServerPlayer::GetStaticClass();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetParent(), c);
    // GetFields lists only what a class registers itself. The four inherited fields have to be
    // reached through the parent.
    EXPECT_EQ(server->GetFields(), nullptr);
}

TEST(PlayerClassTest, ServerPlayerStartsEmpty)
{
    qcServerPlayer* player = qcServerPlayer::Create();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->pid, 0);
    EXPECT_EQ(player->cid, 0);
    EXPECT_EQ(player->control_method, 0u);
    EXPECT_EQ(player->profile.human, 1);
    EXPECT_EQ(player->state, 0u);
    EXPECT_EQ(player->blade, nullptr);
    EXPECT_EQ(player->lap, 0);
    EXPECT_EQ(player->last_lap_distance, qcServerPlayer::kNoDistance);
    EXPECT_EQ(player->last_sent_position, 255);
    EXPECT_EQ(player->final_place, 0);
    EXPECT_EQ(player->finished, 0);
    EXPECT_EQ(player->target_time, 0.0f);
    // The sample differs from a default profile, so the comparison fails if SetInfo copies
    // nothing.
    qsPlayerInfo info = SampleInfo();
    player->SetInfo(info);
    EXPECT_EQ(player->profile, info);
    // The player came from Create and is given back through Destroy, not by delete.
    player->Destroy();
}

TEST(PlayerClassTest, ConnectionInterfacesAreAbstractAndRegistered)
{
    for (FiClass* c : {qiServerConnection::GetStaticClass(), qiClientConnection::GetStaticClass()}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetParent(), FiObject::GetStaticClass());
        EXPECT_EQ(c->GetFields(), nullptr);
        EXPECT_EQ(c->CreateInstance(FcString("x")), nullptr);
    }
}

TEST(DefaultSwitchSetTest, SameSetStartingWithSwitch0x100000)
{
    FcSwitchSet& set = GetDefaultSwitchSet();
    // Comparing addresses shows that two calls give one shared set and not equal copies.
    EXPECT_EQ(&set, &GetDefaultSwitchSet());
    EXPECT_TRUE(set.Contains(0x100000));
}
