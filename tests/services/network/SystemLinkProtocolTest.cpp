/*
 * Checks the byte layout of the system-link packets, the frames inside data packets, and the
 * sequence and timer rules. The packet tests write an object into a message, compare the bytes
 * with literals, then read them back into a second object that must equal the first. The frame
 * tests build a header and a message into two parts, join those into one packet and take the frame
 * out again. Bad input is tested too: a refused read must return false, and where the tests check
 * it, the target object and the reader's position must be unchanged.
 */
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"
#include "services/network/systemlink/FcSystemLinkFrame.h"
#include "services/network/systemlink/FsSystemLinkAcceptance.h"
#include "services/network/systemlink/FsSystemLinkConnectRequest.h"
#include "services/network/systemlink/FsSystemLinkProbe.h"
#include "services/network/systemlink/FsSystemLinkSessionReply.h"
#include "tests/support/NetworkTestBytes.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Takes the array by reference so that std::end knows its length. A pointer would not compile
// here, so the whole field is always filled, with consecutive values that show up any shifted or
// swapped byte.
template <typename T>
void Fill(T& array, int first)
{
    std::iota(std::begin(array), std::end(array), first);
}

// Gives each field its own value range so that a field read from the wrong offset breaks the
// comparison. The key id starts at 0x10, below 0x40, because IsAnswerTo refuses the replies below
// whose first key id byte is 0x40 or 0x80.
FsSystemLinkSessionReply SampleReply()
{
    FsSystemLinkSessionReply reply;
    Fill(reply.nonce, 1);
    Fill(reply.key_id, 0x10);
    Fill(reply.key, 0x20);
    Fill(reply.host_address, 0x40);
    reply.player_count = 3;
    reply.max_clients = 7;
    reply.track_index = 26;
    reply.skill_bracket = 2;
    const char16_t session[] = u"Race night";
    // The loop stops at the terminator without copying it, so the zero after the name comes from
    // the freshly constructed reply. The host name below relies on the same thing.
    for (u32 i = 0; session[i] != 0; ++i) {
        reply.session_name[i] = session[i];
    }
    const char16_t host[] = u"tamo";
    for (u32 i = 0; host[i] != 0; ++i) {
        reply.host_name[i] = host[i];
    }
    return reply;
}

std::vector<u8> WrittenBy(const auto& packet)
{
    FcNetworkMessage out;
    packet.Write(out);
    return BytesOf(out);
}

} // namespace

TEST(SystemLinkPackets, EachPacketHasItsSizeAndComesBackWhole)
{
    FsSystemLinkProbe probe;
    Fill(probe.nonce, 0xA0);
    const std::vector<u8> probeBytes = WrittenBy(probe);
    ASSERT_EQ(probeBytes.size(), 9u);
    // One type byte, 0, and eight nonce bytes make the nine. There is no length in front.
    EXPECT_EQ(probeBytes, HexBytes("00 A0 A1 A2 A3 A4 A5 A6 A7"));
    FsSystemLinkProbe probeBack;
    ASSERT_TRUE(probeBack.Read(probeBytes.data(), u32(probeBytes.size())));
    EXPECT_EQ(probeBack, probe);

    const FsSystemLinkSessionReply reply = SampleReply();
    const std::vector<u8> replyBytes = WrittenBy(reply);
    // The two names fill the end of the packet: 20 UTF-16 units each, 40 bytes from offset 79 and
    // 40 from 119, which gives 159.
    ASSERT_EQ(replyBytes.size(), 159u);
    EXPECT_EQ(replyBytes[0], 1);
    EXPECT_EQ(replyBytes[69], 3);
    EXPECT_EQ(replyBytes[70], 7);
    // The track index 26 and the skill bracket 2 are each 32 bits, low byte first.
    EXPECT_EQ(std::vector<u8>(replyBytes.begin() + 71, replyBytes.begin() + 79), HexBytes("1A 00 00 00 02 00 00 00"));
    // Ten bytes cover five UTF-16 units: the four letters of the host name and the zero after
    // them.
    EXPECT_EQ(std::vector<u8>(replyBytes.begin() + 119, replyBytes.begin() + 129),
              HexBytes("74 00 61 00 6D 00 6F 00 00 00"));
    FsSystemLinkSessionReply replyBack;
    ASSERT_TRUE(replyBack.Read(replyBytes.data(), u32(replyBytes.size())));
    EXPECT_EQ(replyBack, reply);

    FsSystemLinkConnectRequest request;
    Fill(request.key_id, 1);
    Fill(request.key, 9);
    Fill(request.address, 30);
    request.name[0] = 't';
    const std::vector<u8> requestBytes = WrittenBy(request);
    ASSERT_EQ(requestBytes.size(), 83u);
    // Unlike the probe and the reply, this packet starts with a 16-bit length that does not count
    // itself: 83 - 2 = 81 = 0x51, low byte first. The type 2 follows at offset 2, then the first
    // key id byte.
    EXPECT_EQ(std::vector<u8>(requestBytes.begin(), requestBytes.begin() + 4), HexBytes("51 00 02 01"));
    FsSystemLinkConnectRequest requestBack;
    ASSERT_TRUE(requestBack.Read(requestBytes.data(), u32(requestBytes.size())));
    EXPECT_EQ(requestBack, request);

    FsSystemLinkAcceptance acceptance;
    Fill(acceptance.address, 30);
    // A character at index 9 has to survive the round trip, so Read must not put a terminator over
    // that element.
    acceptance.name[9] = 'z';
    const std::vector<u8> acceptanceBytes = WrittenBy(acceptance);
    ASSERT_EQ(acceptanceBytes.size(), 60u);
    // The same length rule as for the request: 60 - 2 = 58 = 0x3A, then type 5.
    EXPECT_EQ(std::vector<u8>(acceptanceBytes.begin(), acceptanceBytes.begin() + 3), HexBytes("3A 00 05"));
    // The test sets no field to 7, so this byte is supplied by the packet class itself.
    EXPECT_EQ(acceptanceBytes[39], 7);
    FsSystemLinkAcceptance acceptanceBack;
    ASSERT_TRUE(acceptanceBack.Read(acceptanceBytes.data(), u32(acceptanceBytes.size())));
    EXPECT_EQ(acceptanceBack, acceptance);

    FcNetworkMessage refusal;
    WriteSystemLinkRefusal(refusal);
    // A refusal is nothing but its type, so the length is 1.
    EXPECT_EQ(BytesOf(refusal), HexBytes("01 00 04"));
    EXPECT_TRUE(IsSystemLinkRefusal(refusal.GetData(), refusal.GetSize()));
}

// Each reader must insist on the exact size as well as the type. One byte less, one byte more and
// a changed type or length byte are tried on packets that are otherwise valid, so each refusal has
// a single cause.
TEST(SystemLinkPackets, APacketOfAnotherSizeOrTypeIsNotTaken)
{
    const std::vector<u8> probe = WrittenBy(FsSystemLinkProbe{});
    const std::vector<u8> reply = WrittenBy(SampleReply());
    const std::vector<u8> request = WrittenBy(FsSystemLinkConnectRequest{});
    const std::vector<u8> acceptance = WrittenBy(FsSystemLinkAcceptance{});

    // The helpers take the vector by value, so the valid packet stays intact for the next variant.
    auto shorter = [](std::vector<u8> bytes) {
        bytes.pop_back();
        return bytes;
    };
    auto longer = [](std::vector<u8> bytes) {
        bytes.push_back(0);
        return bytes;
    };
    auto retyped = [](std::vector<u8> bytes, size_t at, u8 value) {
        bytes[at] = value;
        return bytes;
    };

    FsSystemLinkProbe p;
    for (const auto& bytes : {shorter(probe), longer(probe), retyped(probe, 0, 1)}) {
        EXPECT_FALSE(p.Read(bytes.data(), u32(bytes.size())));
    }
    FsSystemLinkSessionReply r;
    // Compared after the loop, this shows that none of the three refused reads stored part of a
    // packet in the object.
    const FsSystemLinkSessionReply untouched = r;
    for (const auto& bytes : {shorter(reply), longer(reply), retyped(reply, 0, 0)}) {
        EXPECT_FALSE(r.Read(bytes.data(), u32(bytes.size())));
    }
    EXPECT_EQ(r, untouched);
    FsSystemLinkConnectRequest q;
    // The type is at offset 2 here because the length comes first. The last variant changes the
    // length from 81 to 80 while the real size stays 83, so the length field is checked against
    // the size.
    for (const auto& bytes : {shorter(request), longer(request), retyped(request, 2, 5), retyped(request, 0, 80)}) {
        EXPECT_FALSE(q.Read(bytes.data(), u32(bytes.size())));
    }
    FsSystemLinkAcceptance a;
    // Setting the length's high byte to 1 makes it 256 + 58 = 314, which shows that both bytes of
    // the length count.
    for (const auto& bytes :
         {shorter(acceptance), longer(acceptance), retyped(acceptance, 2, 2), retyped(acceptance, 1, 1)}) {
        EXPECT_FALSE(a.Read(bytes.data(), u32(bytes.size())));
    }
    // The size is the right one for a probe, so only the null pointer can cause the refusal.
    EXPECT_FALSE(p.Read(nullptr, 9));
    const std::vector<u8> notRefusal = HexBytes("01 00 05");
    EXPECT_FALSE(IsSystemLinkRefusal(notRefusal.data(), 3));
    u8 type = 0;
    // Two bytes hold just the length. The type would be at offset 2, past the end, so there is
    // none to return.
    EXPECT_FALSE(ReadSystemLinkPacketType(notRefusal.data(), 2, type));
}

// Offsets 79 to 158 are the two name fields. Filling them with 0x41 leaves no terminator in
// either, and Read must then force the last unit, index 19, to zero while index 18 keeps what was
// received. Code that later walks a name up to its zero depends on this.
TEST(SystemLinkPackets, NamesFromOutsideEndWithinTheirField)
{
    std::vector<u8> bytes = WrittenBy(SampleReply());
    for (size_t i = 79; i < 159; ++i) {
        bytes[i] = 0x41;
    }
    FsSystemLinkSessionReply reply;
    ASSERT_TRUE(reply.Read(bytes.data(), u32(bytes.size())));
    EXPECT_EQ(reply.session_name[18], 0x4141);
    EXPECT_EQ(reply.session_name[19], 0);
    EXPECT_EQ(reply.host_name[19], 0);
}

TEST(SystemLinkPackets, AClientTakesOnlyRepliesToItsProbeWithAUsableKeyId)
{
    const FsSystemLinkSessionReply reply = SampleReply();
    u8 nonce[kSystemLinkNonceBytes];
    Fill(nonce, 1);
    EXPECT_TRUE(reply.IsAnswerTo(nonce));
    // Flips one bit in one nonce byte at a time, so a comparison that skipped any byte would be
    // caught.
    for (u32 i = 0; i < kSystemLinkNonceBytes; ++i) {
        u8 other[kSystemLinkNonceBytes];
        Fill(other, 1);
        other[i] ^= 0x80;
        EXPECT_FALSE(reply.IsAnswerTo(other)) << "nonce byte " << i;
    }
    FsSystemLinkSessionReply keyed = reply;
    // Either of the two top bits in the first key id byte makes the reply unusable, even with the
    // right nonce. 0x3F is the largest value with both clear, and it is accepted.
    keyed.key_id[0] = 0x40;
    EXPECT_FALSE(keyed.IsAnswerTo(nonce));
    keyed.key_id[0] = 0x80;
    EXPECT_FALSE(keyed.IsAnswerTo(nonce));
    keyed.key_id[0] = 0x3F;
    EXPECT_TRUE(keyed.IsAnswerTo(nonce));
}

TEST(SystemLinkFrames, AKeepaliveFromClientThreeIsEightBytes)
{
    FsSystemLinkFrameHeader header;
    header.client_id = 3;
    header.acknowledgement = 0x2A;
    FcNetworkMessage keepalive;
    FcSystemLinkFrame::WriteKeepalive(keepalive);
    FcNetworkMessage first;
    FcNetworkMessage second;
    FcSystemLinkFrame::Build(first, second, header, FsSystemLinkFrameHeader::kClientToHost, keepalive);
    FcNetworkMessage packet;
    ASSERT_TRUE(FcSystemLinkFrame::WritePacket(packet, first, second));
    // Length 6 covers the type and a five-byte frame. The frame is client id 3, marker 0 for
    // unreliable, acknowledgement 0x2A, the keepalive id 5 and the terminator 0. An unreliable
    // header has no sequence byte.
    EXPECT_EQ(BytesOf(packet), HexBytes("06 00 06 03 00 2A 05 00"));

    const u8* frame = nullptr;
    u32 frameSize = 0;
    ASSERT_TRUE(FcSystemLinkFrame::ReadPacket(packet.GetData(), packet.GetSize(), frame, frameSize));
    ASSERT_EQ(frameSize, 5u);
    fcNetworkMessageReader reader(frame, frameSize);
    FsSystemLinkFrameHeader back;
    ASSERT_TRUE(back.Read(reader, FsSystemLinkFrameHeader::kClientToHost));
    EXPECT_EQ(back, header);
    u8 id = 0;
    ASSERT_TRUE(reader.Get(&id));
    EXPECT_EQ(id, kSystemLinkKeepalive);
}

TEST(SystemLinkFrames, VoiceTravelsInTheSecondPartWithTheTerminatorLast)
{
    FsSystemLinkFrameHeader header;
    header.reliable = true;
    header.sequence = 9;
    header.acknowledgement = 4;
    FcNetworkMessage voice;
    voice.type = 7;
    voice.Nat8(7);
    voice.Nat8(1);
    FcNetworkMessage first;
    FcNetworkMessage second;
    FcSystemLinkFrame::Build(first, second, header, FsSystemLinkFrameHeader::kHostToClient, voice);
    FcNetworkMessage packet;
    ASSERT_TRUE(FcSystemLinkFrame::WritePacket(packet, first, second));
    // The length is 4 although seven bytes follow it: it counts the type and the first part, FF 09
    // 04, but not the second part, 07 01 00. A host's header carries no client id, so the frame
    // starts with the marker.
    EXPECT_EQ(BytesOf(packet), HexBytes("04 00 06 FF 09 04 07 01 00"));

    const u8* frame = nullptr;
    u32 frameSize = 0;
    ASSERT_TRUE(FcSystemLinkFrame::ReadPacket(packet.GetData(), packet.GetSize(), frame, frameSize));
    // The reader returns all six frame bytes, second part included, so it cannot have stopped at
    // the length.
    EXPECT_EQ(std::vector<u8>(frame, frame + frameSize), HexBytes("FF 09 04 07 01 00"));
}

TEST(SystemLinkFrames, HeadersReadInEitherDirection)
{
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        FsSystemLinkFrameHeader::Direction direction;
        bool ok;
        FsSystemLinkFrameHeader header;
    };
    const Case cases[] = {
        {"client, reliable", HexBytes("02 FF 07 05"), FsSystemLinkFrameHeader::kClientToHost, true, {2, true, 7, 5}},
        {"client, unreliable", HexBytes("02 00 05"), FsSystemLinkFrameHeader::kClientToHost, true, {2, false, 0, 5}},
        {"any marker but 0 is reliable", HexBytes("01 07 06"), FsSystemLinkFrameHeader::kHostToClient, true,
         {0, true, 7, 6}},
        {"host, unreliable", HexBytes("00 09"), FsSystemLinkFrameHeader::kHostToClient, true, {0, false, 0, 9}},
        {"cut short", HexBytes("02 FF 07"), FsSystemLinkFrameHeader::kClientToHost, false, {}},
        {"empty", {}, FsSystemLinkFrameHeader::kHostToClient, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fcNetworkMessageReader reader(c.bytes.data(), u32(c.bytes.size()));
        // The nines show what Read touches. On success the fields absent from the bytes must
        // become 0, as the sequence does for an unreliable header; on failure every nine must
        // still be there.
        FsSystemLinkFrameHeader header{9, false, 9, 9};
        const FsSystemLinkFrameHeader before = header;
        EXPECT_EQ(header.Read(reader, c.direction), c.ok);
        if (c.ok) {
            EXPECT_EQ(header, c.header);
            EXPECT_EQ(reader.Tell(), header.GetSize(c.direction));
            FcNetworkMessage out;
            header.Write(out, c.direction);
            // Write marks a reliable header with 0xFF, so 01 07 06 would come back as FF 07 06.
            // The bytes are compared only when the marker was 0xFF or the header is unreliable.
            // The marker is at index 1 from a client, after its id, and at index 0 from the host.
            if (c.bytes[c.direction == FsSystemLinkFrameHeader::kClientToHost ? 1 : 0] == 0xFF ||
                !header.reliable) {
                EXPECT_EQ(BytesOf(out), c.bytes);
            }
        } else {
            EXPECT_EQ(header, before);
            // A failed read puts the reader back at the start, even when it had bytes to consume,
            // as in the case cut short.
            EXPECT_EQ(reader.Tell(), 0u);
        }
    }
}

TEST(SystemLinkFrames, DataPacketsOfOtherShapes)
{
    const u8* frame = nullptr;
    u32 frameSize = 0;
    // L = 0: the type byte begins the frame.
    const std::vector<u8> zeroLength = HexBytes("00 00 06 05 00");
    ASSERT_TRUE(FcSystemLinkFrame::ReadPacket(zeroLength.data(), u32(zeroLength.size()), frame, frameSize));
    EXPECT_EQ(std::vector<u8>(frame, frame + frameSize), HexBytes("06 05 00"));
    // The receiver goes to the datagram's end whatever L says.
    const std::vector<u8> longL = HexBytes("FF FF 06 00 05");
    ASSERT_TRUE(FcSystemLinkFrame::ReadPacket(longL.data(), u32(longL.size()), frame, frameSize));
    EXPECT_EQ(frameSize, 2u);
    // The first has no type byte, and the second has type 5 instead of 6. The third has 6 at the
    // type's offset, so only its size of 4001 bytes can be the reason.
    for (const std::vector<u8>& ignored : {HexBytes("01 00"), HexBytes("01 00 05 00"), std::vector<u8>(4001, 6)}) {
        EXPECT_FALSE(FcSystemLinkFrame::ReadPacket(ignored.data(), u32(ignored.size()), frame, frameSize));
    }

    FcNetworkMessage first;
    FcNetworkMessage second;
    // With the three bytes of length and type, 3996 makes 3999, which fits. The two bytes added to
    // the second part below make 4001, so the limit applies to both parts together, and a refused
    // packet must stay empty.
    const std::vector<u8> big(3996, 1);
    first.Nat8Array(big.data(), u32(big.size()));
    FcNetworkMessage packet;
    EXPECT_TRUE(FcSystemLinkFrame::WritePacket(packet, first, second));
    EXPECT_EQ(packet.GetSize(), 3999u);
    second.Nat8(0);
    second.Nat8(0);
    FcNetworkMessage tooBig;
    EXPECT_FALSE(FcSystemLinkFrame::WritePacket(tooBig, first, second));
    EXPECT_EQ(tooBig.GetSize(), 0u);
}

TEST(SystemLinkFrames, DeviceMessages)
{
    FcNetworkMessage report;
    FcSystemLinkFrame::WriteLinkReport(report, 40, 35);
    EXPECT_EQ(report.type, kSystemLinkLinkReport);
    // The id 6 belongs to a message within a frame and is separate from the packet type 6. Two
    // 32-bit counts follow, low byte first: 0x28 = 40 and 0x23 = 35.
    EXPECT_EQ(BytesOf(report), HexBytes("06 28 00 00 00 23 00 00 00"));
    // ReadLinkReport expects the reader to be past the id already.
    fcNetworkMessageReader reader(report.GetData() + 1, report.GetSize() - 1);
    u32 sent = 0;
    u32 received = 0;
    ASSERT_TRUE(FcSystemLinkFrame::ReadLinkReport(reader, sent, received));
    EXPECT_EQ(sent, 40u);
    EXPECT_EQ(received, 35u);
    EXPECT_EQ(FcSystemLinkFrame::FramesInFlight(38, 35), 3u);
    // The result is the distance between the counts, so a second count that is ahead gives 3 and
    // not a huge unsigned number.
    EXPECT_EQ(FcSystemLinkFrame::FramesInFlight(35, 38), 3u);

    // Six bytes hold the first count and half of the second. The read must fail and consume
    // nothing.
    fcNetworkMessageReader shortReport(report.GetData() + 1, 6);
    EXPECT_FALSE(FcSystemLinkFrame::ReadLinkReport(shortReport, sent, received));
    EXPECT_EQ(shortReport.Tell(), 0u);

    FcNetworkMessage accepted;
    FcSystemLinkFrame::WriteAccepted(accepted, 4);
    EXPECT_EQ(accepted.type, kSystemLinkAccepted);
    EXPECT_EQ(BytesOf(accepted), HexBytes("02 04"));
}

TEST(SystemLinkRules, SequencesWrapAndDuplicatesAreSeen)
{
    EXPECT_EQ(NextSystemLinkSequence(0), 1);
    EXPECT_EQ(NextSystemLinkSequence(255), 0);
    struct Case {
        u8 received;
        u8 last;
        bool fresh;
    };
    // The results fit one rule: a sequence is new when received minus last, modulo 256, is 1 to
    // 127. So 1 after 254 is a step of 3 and new, 255 after 0 is a step of 255 and old, and 127
    // and 128 after 0 mark the border.
    const Case cases[] = {
        {8, 7, true}, {7, 7, false}, {3, 7, false}, {0, 255, true}, {1, 0, true}, {0, 0, false}, {255, 254, true},
        // Round the wrap: a late copy of 255 after 0 is old, 1 after 254 new.
        {255, 0, false}, {250, 2, false}, {1, 254, true}, {127, 0, true}, {128, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNewSystemLinkSequence(c.received, c.last), c.fresh)
            << int(c.received) << " after " << int(c.last);
    }
}

TEST(SystemLinkRules, TimersFireOnlyWhenMoreThanTheirValueHasPassed)
{
    EXPECT_FALSE(SystemLinkTimerExpired(1300, 1000, kSystemLinkKeepaliveMs));
    EXPECT_TRUE(SystemLinkTimerExpired(1301, 1000, kSystemLinkKeepaliveMs));
    // Across the clock's wrap.
    EXPECT_TRUE(SystemLinkTimerExpired(400, 0xFFFFFF00u, kSystemLinkKeepaliveMs));
    EXPECT_FALSE(SystemLinkTimerExpired(10, 0xFFFFFF00u, kSystemLinkKeepaliveMs));
    // A connecting client with the extra time-out at 2000: lost after more
    // than 7000 ms of silence.
    const u32 allowance = kSystemLinkConnectAllowanceMs + kSystemLinkTimeoutExtraMs;
    EXPECT_FALSE(SystemLinkTimerExpired(7000, 0, allowance));
    EXPECT_TRUE(SystemLinkTimerExpired(7001, 0, allowance));
}
