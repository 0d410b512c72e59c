/*
 * Pins down the byte layout of the records the race server and its clients exchange, and how
 * reading treats bad input. The tests write a record, compare sizes or exact bytes, and read it
 * back from the same message; refused input is built from hex text. Readers are given targets that
 * already hold other values, so anything left behind or half written shows up.
 */
#include "server/race/qsPlayerInfo.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qsVoicePacket.h"
#include "server/race/sLapData.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/support/NetworkTestBytes.h"

#include <gtest/gtest.h>

TEST(qsPlayerInfo, ADefaultRecordIsAHumanWithAutomaticGears)
{
    const qsPlayerInfo info;
    EXPECT_TRUE(info.name.IsEmpty());
    EXPECT_EQ(info.human, 1);
    EXPECT_EQ(info.auto_gears, 1);
    EXPECT_EQ(info.communicator1, 0);
    EXPECT_EQ(info.communicator2, 0);
    for (u8 byte : info.online_id) {
        EXPECT_EQ(byte, 0);
    }
}

TEST(qsPlayerInfo, ARefusedRecordLeavesTheOneReadInto)
{
    qsPlayerInfo info;
    info.name = "kept";
    info.character = 4;
    const qsPlayerInfo before = info;
    // The first record is complete but refused for its character; the second has an acceptable
    // character but lacks the last byte. Its earlier fields could be read before the failure, so a
    // Read that stored fields as it went would change info and fail the comparison.
    for (const char* hex : {"01 00 00 00 61 0C 00 00 00 00 00 00 00 00 00 00 01 01", // character 12
                            "01 00 00 00 61 05 00 00 00 00 00 00 00 00 00 00 01"}) { // cut short
        const std::vector<u8> bytes = HexBytes(hex);
        fcNetworkMessageReader in(bytes.data(), u32(bytes.size()));
        Read(in, info);
        EXPECT_TRUE(in.Failed()) << hex;
        EXPECT_TRUE(info == before) << hex;
    }
}

TEST(sLapData, TheLapCountAndPlaceComeFirst)
{
    sLapData lap;
    // Each field has a different value, so two swapped fields would change the bytes. Minus one
    // fills four bytes with FF, the place takes one byte, and 1.0f follows as 00 00 80 3F, low
    // byte first.
    lap.lap_count = -1;
    lap.overall_position = 4;
    lap.last_lap_time = 1.0f;
    lap.best_lap_time = 2.0f;
    lap.total_race_time = 0.5f;
    lap.server_time = -2.0f;
    lap.target_time = 0.25f;
    FcNetworkMessage out;
    Write(out, lap);
    EXPECT_EQ(BytesOf(out), HexBytes("FF FF FF FF 04 00 00 80 3F 00 00 00 40 00 00 00 3F 00 00 00 C0 00 00 80 3E"));
    fcNetworkMessageReader in(out.GetData(), out.GetSize());
    sLapData back;
    Read(in, back);
    EXPECT_TRUE(back == lap);
}

TEST(qsVoicePacket, AListIsItsCountAndElevenBytesAPacket)
{
    qsVoicePacketList packets;
    qsVoicePacket packet;
    packet.player = 2;
    // Marking the last data byte proves the whole packet travels: count 1, player 2, nine zeros,
    // then 99, twelve bytes in all.
    packet.data[9] = 0x99;
    packets.Add(packet);
    FcNetworkMessage out;
    WriteVoicePacketList(out, packets);
    EXPECT_EQ(BytesOf(out), HexBytes("01 02 00 00 00 00 00 00 00 00 00 99"));

    qsVoicePacketList back;
    fcNetworkMessageReader in(out.GetData(), out.GetSize());
    ReadVoicePacketList(in, back);
    ASSERT_EQ(back.count, 1u);
    EXPECT_GE(back.capacity, 1u);
    EXPECT_TRUE(back.items[0] == packet);

    // At most 255 packets travel; the count says how many.
    qsVoicePacketList many;
    // The count is a single byte, so 300 packets are cut to 255 and the message is 1 + 255 * 11 =
    // 2806 bytes.
    for (int i = 0; i < 300; ++i) {
        many.Add(packet);
    }
    FcNetworkMessage big;
    WriteVoicePacketList(big, many);
    EXPECT_EQ(big.GetSize(), 1u + 255u * 11u);
    EXPECT_EQ(big.GetData()[0], 255);
}

TEST(qsPlayerInput, EveryEntryOfASendStartsFromAResetYoke)
{
    FcArray<qsPlayerInput> inputs;
    qsPlayerInput input;
    input.player = 3;
    input.yoke.throttle.value = 1.0f;
    inputs.Add(input);
    FcNetworkMessage out;
    WritePlayerInputs(out, inputs);
    // A four-byte count, then 19 bytes for the one entry.
    ASSERT_EQ(out.GetSize(), 4u + 19u);

    // An array that held other inputs: nothing of them stays.
    FcArray<qsPlayerInput> back;
    // Two old entries against one sent: the count must shrink, and the look and brake values must
    // not show through in the entry that is reused.
    qsPlayerInput old;
    old.yoke.look_x.value = 0.5f;
    old.yoke.brake.pressed = 1;
    back.Add(old);
    back.Add(old);
    fcNetworkMessageReader in(out.GetData(), out.GetSize());
    ReadPlayerInputs(in, back);
    ASSERT_FALSE(in.Failed());
    ASSERT_EQ(back.count, 1u);
    qsPlayerInput expected;
    expected.player = 3;
    expected.yoke.throttle.value = 1.0f;
    EXPECT_TRUE(back.items[0] == expected);

    // A refused send leaves no entries.
    const std::vector<u8> nine = HexBytes("09 00 00 00");
    // The message announces nine entries and ends there. The array still holds one entry from the
    // read above, so a count of 0 shows that the failed read emptied it.
    fcNetworkMessageReader refused(nine.data(), u32(nine.size()));
    ReadPlayerInputs(refused, back);
    EXPECT_TRUE(refused.Failed());
    EXPECT_EQ(back.count, 0u);
}
