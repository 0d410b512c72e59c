/*
 * Checks how race messages are written, read back, refused and routed, in both directions between
 * server and client. Most tests write a message into a byte buffer, take the id off the front and
 * hand the rest to Read, then compare the fields and how far the reader moved. Read has three
 * outcomes that callers must tell apart: read, ignored because the id is not handled on that side,
 * and refused with a reason. In the ignored and refused cases the reader has to stay where it was.
 * The later tests cover the compact keyframe, whose samples lose precision and vary in length with
 * their collisions.
 */
#include "gui/qcDisplayMaps.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/server/remote/RaceMessageSamples.h"
#include "tests/support/NetworkTestBytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using M = qsConnectionMessage;

const char* SideName(M::Direction direction)
{
    return direction == M::kToServer ? "to server" : "to client";
}

// Writes the message, then reads it back behind its id.
M::ReadOutcome ReadBack(M::Direction direction, const std::vector<u8>& bytes, M& out, u32* consumed = nullptr,
                        const char** reason = nullptr)
{
    // Read expects a reader that already stands behind the id, so the id is taken off here. The
    // consumed count includes that byte: a complete read gives bytes.size(), and a refused one
    // gives 1.
    fcNetworkMessageReader reader(bytes.data(), u32(bytes.size()));
    u8 id = 0;
    EXPECT_TRUE(reader.Get(&id));
    const M::ReadOutcome outcome = out.Read(direction, id, reader, reason);
    if (consumed != nullptr) {
        *consumed = reader.Tell();
    }
    return outcome;
}

} // namespace

TEST(qsConnectionMessage, EveryMessageComesBackEqualInBothDirections)
{
    // Collects the direction and id of each sample so that the loop at the end can compare them
    // with IsOperation.
    std::set<std::pair<int, int>> covered;
    for (const RaceMessageSample& sample : RaceMessageSamples()) {
        SCOPED_TRACE(std::string(SideName(sample.direction)) + " " + std::to_string(sample.id) + " " +
                     M::OperationName(sample.direction, sample.id));
        covered.insert({sample.direction, sample.id});
        const M message = MakeSample(sample);
        FcNetworkMessage out;
        out.Nat32(0xFFFFFFFF); // a previous message: writing starts afresh
        ASSERT_TRUE(message.Write(sample.direction, out));
        EXPECT_EQ(out.type, sample.id);
        EXPECT_EQ(out.GetSize(), sample.size);
        const std::vector<u8> bytes = BytesOf(out);
        // Must stop the test here, as bytes[0] of an empty vector would be undefined behaviour.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], sample.id);

        M back;
        u32 consumed = 0;
        const char* reason = nullptr;
        ASSERT_EQ(ReadBack(sample.direction, bytes, back, &consumed, &reason), M::kRead) << reason;
        // A reader that stopped early or ran on would misplace the message that follows in a real
        // frame.
        EXPECT_EQ(consumed, bytes.size());
        EXPECT_TRUE(back == message);

        // Writing the read message again compares the encoding itself, so a field that operator==
        // did not look at would still show up if it changed the bytes.
        FcNetworkMessage again;
        back.Write(sample.direction, again);
        EXPECT_EQ(BytesOf(again), bytes);
    }
    // Every operation of both interfaces has its sample.
    for (const M::Direction direction : {M::kToServer, M::kToClient}) {
        // Runs over all 256 values of the id byte and works both ways: an operation without a
        // sample fails, and so does a sample whose id is not an operation. A new message therefore
        // needs an entry in RaceMessageSamples.
        for (int id = 0; id < 256; ++id) {
            EXPECT_EQ(M::IsOperation(direction, u8(id)), covered.count({direction, id}) == 1)
                << SideName(direction) << " " << id;
        }
    }
}

TEST(qsConnectionMessage, OnlyOperationsAreWritten)
{
    // The same number can be valid one way and not the other: 8 is refused to the server, yet a
    // client handles it. Id 1 to the client is refused here although Read handles it, so being
    // readable does not make an id writable.
    for (const auto& [direction, id] : {std::pair{M::kToServer, 8}, {M::kToServer, 27}, {M::kToServer, 2},
                                        {M::kToClient, 7}, {M::kToClient, 30}, {M::kToClient, 1}}) {
        M message;
        message.id = u8(id);
        FcNetworkMessage out;
        // Leaves a byte in the buffer first, so the size of 0 below shows that a failed Write also
        // clears what was there.
        out.Nat8(1);
        EXPECT_FALSE(message.Write(direction, out)) << id;
        EXPECT_EQ(out.GetSize(), 0u);
    }
}

TEST(qsConnectionMessage, MessagesBackToBackAreReadOneAfterTheOther)
{
    M removed;
    removed.id = u8(qeClientMessage::PlayerRemoved);
    removed.player = 3;
    removed.time = 12.5f;
    M paused;
    paused.id = u8(qeClientMessage::SetPaused);
    paused.player = 2;
    paused.flag = true;
    FcNetworkMessage one;
    FcNetworkMessage two;
    removed.Write(M::kToClient, one);
    paused.Write(M::kToClient, two);
    std::vector<u8> frame = BytesOf(one);
    const std::vector<u8> second = BytesOf(two);
    frame.insert(frame.end(), second.begin(), second.end());
    // Id 0 closes the frame and ends the loop below. The frame is 6 bytes of PlayerRemoved, 3 of
    // SetPaused and this one, 10 in all.
    frame.push_back(0);

    fcNetworkMessageReader reader(frame.data(), u32(frame.size()));
    std::vector<M> read;
    u8 id = 0;
    // There is no length in front of a message, so the next id is found only if Read stops exactly
    // at the end of its own body. One byte too many or too few would turn body data into an id.
    while (reader.Get(&id) && id != 0) {
        M message;
        ASSERT_EQ(message.Read(M::kToClient, id, reader), M::kRead);
        read.push_back(message);
    }
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0] == removed);
    EXPECT_TRUE(read[1] == paused);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(qsConnectionMessage, EachSideIgnoresTheIdsItDoesNotHandle)
{
    struct Case {
        M::Direction direction;
        std::vector<int> ignored;
        std::vector<int> handled;
    };
    const Case cases[] = {
        {M::kToClient, {0, 3, 4, 5, 6, 7, 30, 255}, {1, 2, 8, 29}},
        {M::kToServer, {0, 1, 2, 5, 6, 8, 27, 255}, {3, 4, 7, 9, 26}},
    };
    // Sixteen bytes give the reader something to consume, so a position of 0 after an ignored id
    // means that nothing was taken and not that nothing was there.
    const std::vector<u8> body = HexBytes("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    for (const Case& c : cases) {
        for (int id : c.ignored) {
            fcNetworkMessageReader reader(body.data(), u32(body.size()));
            M message;
            EXPECT_EQ(message.Read(c.direction, u8(id), reader), M::kIgnored) << SideName(c.direction) << " " << id;
            EXPECT_EQ(reader.Tell(), 0u);
        }
        for (int id : c.handled) {
            fcNetworkMessageReader reader(body.data(), u32(body.size()));
            M message;
            // Only asks that the id is recognised. The shared body does not have to fit each of
            // these messages, so a refusal would pass as well.
            EXPECT_NE(message.Read(c.direction, u8(id), reader), M::kIgnored) << SideName(c.direction) << " " << id;
        }
    }
}

TEST(qsConnectionMessage, DeviceEventsReadTheirConnectionIndex)
{
    const std::vector<u8> four = HexBytes("04");
    // These events carry a single byte, the connection index, and are read through the same Read
    // as the race messages.
    for (const auto& [direction, id] : {std::pair{M::kToClient, M::kAccepted}, {M::kToServer, M::kConsoleJoined},
                                        {M::kToServer, M::kConsoleLeft}}) {
        fcNetworkMessageReader reader(four.data(), 1);
        M message;
        ASSERT_EQ(message.Read(direction, id, reader), M::kRead);
        EXPECT_EQ(message.id, id);
        EXPECT_EQ(message.connection, 4);
        EXPECT_EQ(reader.Tell(), 1u);
    }
    // A lost connection has no body, so it has to be read even from a reader with no data at all.
    fcNetworkMessageReader empty(nullptr, 0);
    M lost;
    EXPECT_EQ(lost.Read(M::kToClient, M::kConnectionLost, empty), M::kRead);
    EXPECT_EQ(lost.id, M::kConnectionLost);
}

TEST(qsConnectionMessage, UnsoundMessagesAreRefusedAndTakeNothing)
{
    struct Case {
        const char* name;
        M::Direction direction;
        u8 id;
        std::vector<u8> body;
        // A part of the expected text is enough, as the check searches for it inside the reason
        // that Read gives.
        const char* reason;
        // Other bytes of the frame follow the message.
        bool followed = true;
    };
    const std::vector<u8> yoke = HexBytes("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // Builds an input message body: a four-byte count, then for each entry a player byte and 18
    // zero bytes of controls. entries(9, 0) has 4 + 9 * 19 = 175 bytes, so all nine entries are
    // really present and the refusal comes from the count, not from missing data. Only the low
    // byte of count is written, which suffices below 256.
    auto entries = [&](u32 count, u8 player) {
        std::vector<u8> bytes{u8(count), 0, 0, 0};
        for (u32 i = 0; i < count; ++i) {
            bytes.push_back(player);
            bytes.insert(bytes.end(), yoke.begin(), yoke.end());
        }
        return bytes;
    };
    auto join = [](std::vector<u8> a, const std::vector<u8>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<u8> record = HexBytes("03 00 00 00 61 62 63 05 00 00 00 00 00 00 00 00 00 03 01 00");
    std::vector<u8> character12 = record;
    // The name takes bytes 0 to 6, four of length and three characters, so byte 7 is the low byte
    // of the character.
    character12[7] = 12;
    // The index rows use the first value past the limit, such as 8 for eight places, or a far one
    // such as 255. The rows that end early make sure a count or length is checked against the
    // bytes left: a claimed count of FF FF FF FF must be refused before anything is sized by it.
    const Case cases[] = {
        {"player index 8", M::kToServer, 12, HexBytes("08"), "player index beyond the eight places"},
        {"player index 255", M::kToClient, 24, HexBytes("FF 01"), "player index beyond the eight places"},
        {"connection index 8", M::kToServer, 9, HexBytes("08"), "connection index beyond the eight connections"},
        {"voice mute target 9", M::kToServer, 23, HexBytes("01 09 00 00 01"),
         "connection index beyond the eight connections"},
        {"owning connection 9", M::kToClient, 12,
         join(join(HexBytes("09 00 01 00 00 00 00"), record), HexBytes("00 01")), "owning connection beyond"},
        {"accepted as connection 8", M::kToClient, 2, HexBytes("08"), "connection index beyond"},
        {"winner 8", M::kToClient, 23, HexBytes("08"), "winner beyond the eight places"},
        {"nine inputs", M::kToServer, 10, entries(9, 0), "more than eight inputs"},
        {"inputs beyond the data", M::kToServer, 10, HexBytes("02 00 00 00 01 00 00"), "input count beyond the data"},
        {"input count of 4 GB", M::kToServer, 10, HexBytes("FF FF FF FF"), "more than eight inputs"},
        {"input for player 8", M::kToServer, 10, entries(2, 8), "input for a player index beyond"},
        {"character 12", M::kToServer, 13, join(HexBytes("01"), character12), "character index beyond"},
        {"player name beyond the data", M::kToServer, 13, HexBytes("01 FF FF 00 00 61"), "read past the end"},
        {"voice beyond the data", M::kToServer, 7, HexBytes("01 03 00 01 02 03 04 05 06 07 08 09 0A"),
         "read past the end"},
        {"track name with a path", M::kToClient, 18, HexBytes("04 00 00 00 2E 2E 2F 78 03"),
         "track name is not a plain name"},
        {"empty track name", M::kToClient, 18, HexBytes("00 00 00 00 03"), "track name is not a plain name"},
        {"track name with a backslash", M::kToClient, 18, HexBytes("04 00 00 00 61 5C 2D 62 03"),
         "track name is not a plain name"},
        {"track name with a space", M::kToClient, 18, HexBytes("03 00 00 00 61 20 62 03"),
         "track name is not a plain name"},
        {"track name beyond the data", M::kToClient, 18, HexBytes("40 00 00 00 6F 76 61 6C"), "read past the end"},
        {"nine places", M::kToClient, 28, HexBytes("00 00 80 3F 09 00 00 00 01 02 03 04 05 06 07 08 09"),
         "more than eight places"},
        {"places beyond the data", M::kToClient, 28, HexBytes("00 00 80 3F 04 00 00 00 01 02"),
         "place count beyond the data"},
        {"keyframe of nine blades", M::kToClient, 19, HexBytes("09"), "keyframe blade count beyond eight"},
        {"compact keyframe cut short", M::kToClient, 9, HexBytes("00 00 80 3F 00 00"), "read past the end"},
        {"time without the player", M::kToClient, 14, HexBytes("00 00 48 41"), "read past the end", false},
        {"lobby track cut short", M::kToClient, 29, HexBytes("2C 01 00"), "read past the end"},
        {"no body at all", M::kToServer, 20, {}, "read past the end", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> bytes = c.body;
        // The extra byte stands for the rest of the frame. Rows that are exactly one field short
        // switch it off, because 7E would be taken for the missing byte: "time without the player"
        // would then read player 126 and be refused for another reason.
        if (c.followed) {
            bytes.push_back(0x7E);
        }
        fcNetworkMessageReader reader(bytes.data(), u32(bytes.size()));
        M message;
        const char* reason = nullptr;
        EXPECT_EQ(message.Read(c.direction, c.id, reader, &reason), M::kRefused);
        ASSERT_NE(reason, nullptr);
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
        // A refusal undoes the partial read: the position is back at the start of the body and the
        // failed state is cleared, even where the reader ran past its end. The caller can go on
        // using the same reader.
        EXPECT_EQ(reader.Tell(), 0u);
        EXPECT_FALSE(reader.Failed());
    }
}

TEST(qsConnectionMessage, IndicesAtTheirLimitsAreTaken)
{
    struct Case {
        const char* name;
        M::Direction direction;
        u8 id;
        std::vector<u8> body;
    };
    // The counterpart of the refused rows: 7 is the last valid index, eight places still fit, and
    // FF as winner means none although 8 is refused. The six characters of the track name are a,
    // Z, 0, 9, underscore and hyphen, one of each kind that is allowed.
    const Case cases[] = {
        {"player 7", M::kToServer, 12, HexBytes("07")},
        {"connection 7", M::kToServer, 9, HexBytes("07")},
        {"no winner", M::kToClient, 23, HexBytes("FF")},
        {"eight places", M::kToClient, 28, HexBytes("00 00 00 00 08 00 00 00 01 02 03 04 05 06 07 08")},
        {"track name of every plain kind", M::kToClient, 18, HexBytes("06 00 00 00 61 5A 30 39 5F 2D 03")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fcNetworkMessageReader reader(c.body.data(), u32(c.body.size()));
        M message;
        EXPECT_EQ(message.Read(c.direction, c.id, reader), M::kRead);
        EXPECT_TRUE(reader.AtEnd());
    }
}

// The host names the race's track in the message that has every console
// load it: each of the game's tracks, by its folder's name and as the
// track table spells it ("Dud-Azu"), reaches the guests.
TEST(qsConnectionMessage, EveryTrackOfTheGameReachesTheGuests)
{
    for (const char* id : qcDisplayMaps::kTrackIds) {
        std::string spelt = id;
        for (size_t i = 0; i < spelt.size(); ++i) {
            // Capitalises the first letter and each letter after a hyphen, so "dud-azu" becomes
            // "Dud-Azu". The cast to unsigned char is needed because toupper is undefined for
            // negative values.
            if (i == 0 || spelt[i - 1] == '-') {
                spelt[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelt[i])));
            }
        }
        // Both spellings must pass the plain-name check in Read and come back with their case
        // unchanged. A new track whose folder name holds a space or a dot would fail here.
        for (const std::string& name : {std::string(id), spelt}) {
            SCOPED_TRACE(name);
            M message;
            message.id = static_cast<u8>(qeClientMessage::LoadTrack);
            message.track_name = FcString(name.c_str());
            message.lap_count = 2;
            FcNetworkMessage out;
            ASSERT_TRUE(message.Write(M::kToClient, out));
            M back;
            const char* reason = nullptr;
            ASSERT_EQ(ReadBack(M::kToClient, BytesOf(out), back, nullptr, &reason), M::kRead) << reason;
            EXPECT_STREQ(back.track_name.GetChars(), name.c_str());
            EXPECT_EQ(back.lap_count, 2);
        }
    }
}

TEST(qsConnectionMessage, PlayerRecordsArriveWithTheirDefaultsAndNarrowedCharacter)
{
    M message;
    message.id = u8(qeServerMessage::SetPlayerInfo);
    message.player = 1;
    message.info.name = "x";
    // 65541 is 0x10005, so 5 arrives. That is also below the limit of twelve characters; otherwise
    // the record would be refused.
    message.info.character = 65536 + 5; // only the low 16 bits travel
    message.info.communicator1 = 7;     // any non-zero flag is set
    message.info.human = 0;
    FcNetworkMessage out;
    message.Write(M::kToServer, out);

    M back;
    // Values left from earlier use, opposite to what is sent: the name must be replaced, and
    // auto_gears, which the sender never set and so sends with its default of 1, must overwrite
    // this 0.
    back.info.name = "left over";
    back.info.auto_gears = 0;
    ASSERT_EQ(ReadBack(M::kToServer, BytesOf(out), back), M::kRead);
    EXPECT_TRUE(back.info.name == "x");
    EXPECT_EQ(back.info.character, 5u);
    // The 7 put in above comes back as 1, since a flag travels as set or not set and its number is
    // lost.
    EXPECT_EQ(back.info.communicator1, 1);
    EXPECT_EQ(back.info.communicator2, 0);
    EXPECT_EQ(back.info.human, 0);
    EXPECT_EQ(back.info.auto_gears, 1);
}

TEST(qsConnectionMessage, SendPaths)
{
    struct Case {
        M::Direction direction;
        u8 id;
        float time;
        M::SendPath path;
    };
    // Id 17 is the one row group where time matters: 0.0 and -0.0 compare equal and go reliable,
    // while 0.2 and -1.0 do not. The other ids are tried with time 0 and show that a zero time
    // alone does not choose the path.
    const Case cases[] = {
        {M::kToServer, 7, 0.0f, M::kPlainUnreliable},  {M::kToServer, 10, 0.0f, M::kPlainUnreliable},
        {M::kToServer, 9, 0.0f, M::kReliableSend},     {M::kToServer, 19, 0.0f, M::kReliableSend},
        {M::kToClient, 8, 0.0f, M::kPlainUnreliable},  {M::kToClient, 9, 0.0f, M::kPlainUnreliable},
        {M::kToClient, 22, 0.0f, M::kPlainUnreliable}, {M::kToClient, 23, 0.0f, M::kPlainUnreliable},
        {M::kToClient, 24, 0.0f, M::kPlainUnreliable}, {M::kToClient, 25, 0.0f, M::kPlainReliable},
        {M::kToClient, 17, 0.0f, M::kPlainReliable},   {M::kToClient, 17, -0.0f, M::kPlainReliable},
        {M::kToClient, 17, 0.2f, M::kPlainUnreliable}, {M::kToClient, 17, -1.0f, M::kPlainUnreliable},
        {M::kToClient, 14, 0.0f, M::kReliableSend},    {M::kToClient, 29, 0.0f, M::kReliableSend},
    };
    for (const Case& c : cases) {
        M message;
        message.id = c.id;
        message.time = c.time;
        EXPECT_EQ(message.GetSendPath(c.direction), c.path) << SideName(c.direction) << " " << int(c.id) << " "
                                                            << c.time;
    }
}

TEST(qsCompactKeyframe, EightSamplesGoOutWhateverTheBladeCount)
{
    const qsServerKeyframe keyframe = SampleKeyframe(3);
    // Slot 2 gets a latched power move of 3 and the other slots 0. The last two checks of this
    // test look at slots 2 and 0 to see that these values were sent.
    const u32 latched[8] = {0, 0, 3, 0, 0, 0, 0, 0};
    M message;
    message.id = u8(qeClientMessage::UpdateKeyframe);
    QuantiseKeyframe(message.compact, keyframe, latched);
    FcNetworkMessage out;
    message.Write(M::kToClient, out);
    // Blade 1 carries a collision.
    EXPECT_EQ(out.GetSize(), 1u + 4u + 8u * 43u + 9u);

    M back;
    ASSERT_EQ(ReadBack(M::kToClient, BytesOf(out), back), M::kRead);
    qsServerKeyframe received;
    ExpandCompactKeyframe(received, back.compact);
    // The keyframe went in with three blades and comes out with eight, because the compact form
    // does not carry the count. A receiver cannot learn the number of blades from this message.
    EXPECT_EQ(received.blade_count, 8);
    EXPECT_EQ(received.server_time, keyframe.server_time);
    for (u32 slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        qsBladeKeySample sample;
        // Quantising loses precision, so the received state is not compared with the original. The
        // expected state goes through the same quantise and expand steps, with the same server
        // time and latched value, and must then match exactly.
        QuantiseBladeState(sample, keyframe.blades[slot], keyframe.server_time, latched[slot]);
        qsBladeState expected;
        ExpandKeySample(expected, sample, keyframe.server_time);
        EXPECT_TRUE(received.blades[slot] == expected);
    }
    // The latched power move travels in place of the state's own.
    EXPECT_EQ(received.blades[2].power_move, 3u);
    EXPECT_EQ(received.blades[0].power_move, 0u);
}

// A keyframe whose key sample counts two collisions in its block (nine bytes
// each, as a sender that packs more than one would send them) is refused
// with the block's reason; the frame's reader stays where it was.
TEST(qsCompactKeyframe, ASampleCountingTwoCollisionsRefusesTheMessage)
{
    const qsServerKeyframe keyframe = SampleKeyframe(3);
    const u32 none[8] = {};
    M message;
    message.id = u8(qeClientMessage::UpdateKeyframe);
    QuantiseKeyframe(message.compact, keyframe, none);
    // The offsets below hold only if sample 1 has exactly one collision to begin with, so the test
    // stops if the sample data changes.
    ASSERT_EQ(message.compact.samples[1].collision.CountBits(), 1u);
    FcNetworkMessage out;
    message.Write(M::kToClient, out);
    std::vector<u8> bytes = BytesOf(out);
    // Blade 1's block byte: the id, the server time, sample 0 and the 40
    // bytes of sample 1 before its block.
    constexpr size_t kBlock = 1 + 4 + 43 + 40;
    ASSERT_EQ(bytes[kBlock] & 3, 1);
    // The low two bits of the block byte hold the number of collisions. They change from 1 to 2
    // while the upper six bits stay as they were.
    bytes[kBlock] = u8((bytes[kBlock] & ~3) | 2);
    const std::vector<u8> second = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The block byte is at 88 and the first collision fills 89 to 97, so the second goes in at 98.
    // With these nine bytes present the message is as long as its count claims, and the refusal
    // cannot come from missing data.
    bytes.insert(bytes.begin() + kBlock + 10, second.begin(), second.end());

    M back;
    u32 consumed = 0;
    const char* reason = nullptr;
    EXPECT_EQ(ReadBack(M::kToClient, bytes, back, &consumed, &reason), M::kRefused);
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason).find("collision"), std::string::npos) << reason;
    // Only the id that ReadBack took off itself is consumed.
    EXPECT_EQ(consumed, 1u);
}

TEST(qsCompactKeyframe, BytesTheEncodingLeavesUnsetAreZero)
{
    qsServerKeyframe keyframe = SampleKeyframe(8);
    const u32 none[8] = {};
    qsCompactKeyframe compact;
    // Fills the object with a pattern first, so a byte that QuantiseKeyframe leaves alone shows up
    // as 0x5A instead of passing as zero by chance. The cast to void* marks the raw fill of a
    // class object as intended.
    std::memset(static_cast<void*>(&compact), 0x5A, sizeof(compact));
    QuantiseKeyframe(compact, keyframe, none);
    for (const qsBladeKeySample& sample : compact.samples) {
        EXPECT_EQ(sample.lapposition, 0);
        // A sample with a collision has real data in these bytes, so only the empty blocks are
        // checked for zeros.
        if (sample.collision.CountBits() == 0) {
            for (u8 byte : sample.collision.bytes) {
                EXPECT_EQ(byte, 0);
            }
        }
    }
}

TEST(qsConnectionMessage, EveryInputStartsFromNeutralControls)
{
    M sent;
    sent.id = u8(qeServerMessage::SendInputs);
    qsPlayerInput input;
    input.player = 3;
    input.yoke.throttle.value = 1.0f;
    sent.inputs.Add(input);
    FcNetworkMessage out;
    sent.Write(M::kToServer, out);
    // One entry is a player byte and 18 bytes of controls, so the message is 1 + 4 + 19 = 24
    // bytes.
    EXPECT_EQ(out.GetSize(), 1u + 4u + 19u);

    // A message that held other inputs: nothing of them stays.
    M back;
    // The old entries set controls that the sent input leaves neutral. If Read reused an entry
    // without resetting it, look_x or the brake would survive; if it appended, the count would be
    // 3 instead of 1.
    qsPlayerInput old;
    old.yoke.look_x.value = 0.5f;
    old.yoke.brake.pressed = 1;
    back.inputs.Add(old);
    back.inputs.Add(old);
    ASSERT_EQ(ReadBack(M::kToServer, BytesOf(out), back), M::kRead);
    ASSERT_EQ(back.inputs.count, 1u);
    EXPECT_TRUE(back.inputs.items[0] == input);

    // A refused send leaves no entries.
    const std::vector<u8> nine = HexBytes("0A 09 00 00 00");
    EXPECT_EQ(ReadBack(M::kToServer, nine, back), M::kRefused);
    EXPECT_EQ(back.inputs.count, 0u);
}
