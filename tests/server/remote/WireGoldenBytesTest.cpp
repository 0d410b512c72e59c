// The bytes that consoles exchange, as fixed values: race messages, the
// message stream, system-link packets and the byte-run codec.
#include "core/string/FcString.h"
#include "server/remote/qsConnectionMessage.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/filters/FcRleEncoder.h"
#include "services/network/systemlink/FcSystemLinkFrame.h"
#include "services/network/systemlink/FsSystemLinkAcceptance.h"
#include "services/network/systemlink/FsSystemLinkConnectRequest.h"
#include "services/network/systemlink/FsSystemLinkProbe.h"
#include "services/network/systemlink/FsSystemLinkSessionReply.h"
#include "tests/support/NetworkTestBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using M = qsConnectionMessage;

// The id is set before fill runs, so fill only has to set the fields its message carries. Write
// puts the id in front of the body: id 14 gives the leading 0E of PlayerRemoved.
std::vector<u8> RaceMessage(M::Direction direction, u8 id, const std::function<void(M&)>& fill)
{
    M message;
    message.id = id;
    fill(message);
    FcNetworkMessage out;
    message.Write(direction, out);
    return BytesOf(out);
}

std::vector<u8> Written(const std::function<void(FcNetworkMessage&)>& write)
{
    FcNetworkMessage out;
    write(out);
    return BytesOf(out);
}

// The output is copied because it lives in the local encoder. It starts with the input length as
// four bytes, followed by pairs of a value and its further repeats. Four 0x61 become 61 03, and
// 300 zeros need two pairs, since a pair covers at most 256 bytes: 00 FF for 256 and 00 2B for the
// other 44.
std::vector<u8> RunEncoded(const std::vector<u8>& input)
{
    FcRleEncoder encoder;
    encoder.Encode(input.data(), u32(input.size()));
    return std::vector<u8>(encoder.GetOutput(), encoder.GetOutput() + encoder.GetOutputSize());
}

// A key sample of a default blade state: zero position and velocity, the
// identity orientation (w 32767), nothing else set: 43 bytes.
std::string DefaultSampleHex()
{
    // The star repeats a byte, so this is 24 zeros, the two bytes of 32767 with the low byte
    // first, and 17 zeros: 24 + 2 + 17 = 43.
    return "00*24 FF 7F 00*17";
}

} // namespace

TEST(WireGoldenBytes, TheBytesAreFixed)
{
    struct Row {
        const char* name;
        std::vector<u8> bytes;
        std::vector<u8> expected;
    };
    // Numbers travel with the low byte first: 12.5f is 0x41480000 and goes out as 00 00 48 41, and
    // track 300 is 0x012C and goes out as 2C 01. The order on the wire is the order Write uses,
    // not the order in which the lambdas set the fields, so the time of PlayerRemoved precedes its
    // player.
    const Row rows[] = {
        {"PlayerRemoved(3, 12.5)",
         RaceMessage(M::kToClient, 14, [](M& m) { m.player = 3; m.time = 12.5f; }), HexBytes("0E 00 00 48 41 03")},
        {"SetPaused(true, 2)", RaceMessage(M::kToClient, 25, [](M& m) { m.flag = true; m.player = 2; }),
         HexBytes("19 02 01")},
        {"player record of \"abc\"", Written([](FcNetworkMessage& out) {
             // The name has a four-byte length and no terminator, and the character takes two
             // bytes. At the end the two communicator flags share one byte, 03, followed by 01 for
             // human and 00 for auto gears.
             qsPlayerInfo info;
             info.name = "abc";
             info.character = 5;
             info.communicator1 = 1;
             info.communicator2 = 1;
             info.human = 1;
             info.auto_gears = 0;
             Write(out, info);
         }),
         HexBytes("03 00 00 00 61 62 63 05 00 00*8 03 01 00")},
        {"empty input array", RaceMessage(M::kToServer, 10, [](M&) {}), HexBytes("0A 00 00 00 00")},
        {"SetLobbyTrack(300)",
         RaceMessage(M::kToClient, 29, [](M& m) { m.track_index = 300; m.session_value = 1; }),
         HexBytes("1D 2C 01 01 00 00 00")},
        {"compact keyframe of a keyframe with 3 blades", RaceMessage(M::kToClient, 9, [](M& m) {
             qsServerKeyframe keyframe;
             // The count of 3 does not show in the expected bytes: the message has no blade count
             // and carries eight samples regardless, the unused ones in their default state.
             keyframe.blade_count = 3;
             keyframe.server_time = 10.0f;
             const u32 none[8] = {};
             QuantiseKeyframe(m.compact, keyframe, none);
         }),
         HexBytes("09 00 00 20 41 " + DefaultSampleHex() + " " + DefaultSampleHex() + " " + DefaultSampleHex() + " " +
                  DefaultSampleHex() + " " + DefaultSampleHex() + " " + DefaultSampleHex() + " " +
                  DefaultSampleHex() + " " + DefaultSampleHex())},
        {"Nat8 7, Nat32 1, Float32 1.0", Written([](FcNetworkMessage& out) {
             out.Nat8(7);
             out.Nat32(1);
             out.Float32(1.0f);
         }),
         HexBytes("07 01 00 00 00 00 00 80 3F")},
        {"\"abc\"", Written([](FcNetworkMessage& out) { out.String(FcString("abc")); }),
         HexBytes("03 00 00 00 61 62 63")},
        {"keepalive datagram of client 3, acknowledging 7", Written([](FcNetworkMessage& out) {
             // Client 3 and acknowledgement 7 appear as the 03 and 07 of the expected bytes. Build
             // prepares the packet in two parts and WritePacket joins them into the one datagram
             // that is compared.
             FsSystemLinkFrameHeader header;
             header.client_id = 3;
             header.acknowledgement = 7;
             FcNetworkMessage keepalive;
             FcSystemLinkFrame::WriteKeepalive(keepalive);
             FcNetworkMessage first;
             FcNetworkMessage second;
             FcSystemLinkFrame::Build(first, second, header, FsSystemLinkFrameHeader::kClientToHost, keepalive);
             FcSystemLinkFrame::WritePacket(out, first, second);
         }),
         HexBytes("06 00 06 03 00 07 05 00")},
        {"refusal", Written([](FcNetworkMessage& out) { WriteSystemLinkRefusal(out); }), HexBytes("01 00 04")},
        {"RLE of \"abc\"", RunEncoded({'a', 'b', 'c'}), HexBytes("03 00 00 00 61 00 62 00 63 00")},
        {"RLE of four 0x61", RunEncoded(std::vector<u8>(4, 0x61)), HexBytes("04 00 00 00 61 03")},
        {"RLE of 300 equal bytes", RunEncoded(std::vector<u8>(300, 0)), HexBytes("2C 01 00 00 00 FF 00 2B")},
        {"RLE of nothing", RunEncoded({}), HexBytes("00 00 00 00")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.bytes, row.expected) << row.name;
    }

    struct Size {
        const char* name;
        u32 bytes;
        u32 expected;
    };
    // For these messages only the length is fixed here, taken from default-constructed objects.
    // The keyframe's 349 bytes are the id, a four-byte time and eight samples of 43 bytes: 1 + 4 +
    // 344. A sample with a collision would be longer.
    const Size sizes[] = {
        {"probe", u32(Written([](FcNetworkMessage& out) { FsSystemLinkProbe().Write(out); }).size()), 9},
        {"session reply", u32(Written([](FcNetworkMessage& out) { FsSystemLinkSessionReply().Write(out); }).size()),
         159},
        {"connection request",
         u32(Written([](FcNetworkMessage& out) { FsSystemLinkConnectRequest().Write(out); }).size()), 83},
        {"refusal", u32(Written([](FcNetworkMessage& out) { WriteSystemLinkRefusal(out); }).size()), 3},
        {"acceptance", u32(Written([](FcNetworkMessage& out) { FsSystemLinkAcceptance().Write(out); }).size()), 60},
        {"compact keyframe of 8 blades without collisions",
         u32(RaceMessage(M::kToClient, 9, [](M&) {}).size()), 349},
    };
    for (const Size& size : sizes) {
        EXPECT_EQ(size.bytes, size.expected) << size.name;
    }

    // Which countdown messages go reliable: only the end of the countdown.
    struct Countdown {
        float value;
        M::SendPath path;
    };
    for (const Countdown& c : {Countdown{0.0f, M::kPlainReliable}, Countdown{0.2f, M::kPlainUnreliable},
                               Countdown{-1.0f, M::kPlainUnreliable}, Countdown{1.0f, M::kPlainUnreliable}}) {
        M countdown;
        // The path depends on the value as well as on the id: time holds the countdown value, and
        // only exactly 0 is sent reliably. Both 0.2 and -1 stay unreliable, so a test such as "at
        // or below zero" would break the last rows.
        countdown.id = u8(qeClientMessage::UpdateCountdown);
        countdown.time = c.value;
        EXPECT_EQ(countdown.GetSendPath(M::kToClient), c.path) << c.value;
    }
}
