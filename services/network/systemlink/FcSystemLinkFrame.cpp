/*
 * Builds a frame in two parts, joins them into one datagram and finds the frame in a received one.
 * Build fills the parts that WritePacket then puts behind a length and a type; ReadPacket copies
 * nothing and returns a pointer into the datagram, which must outlive the frame. The other
 * functions handle the link's own small messages and compare the frame counters.
 */
#include "services/network/systemlink/FcSystemLinkFrame.h"

#include "services/network/FcNetworkMessage.h"
#include "services/network/NetworkBytes.h"
#include "services/network/fcNetworkMessageReader.h"

namespace {

// The message type that travels in the second part.
constexpr u8 kVoiceType = 7;

} // namespace

void FcSystemLinkFrame::Build(FcNetworkMessage& first, FcNetworkMessage& second,
                              const FsSystemLinkFrameHeader& header, FsSystemLinkFrameHeader::Direction direction,
                              const FcNetworkMessage& message)
{
    first.Reset();
    second.Reset();
    header.Write(first, direction);
    // The terminator goes into the same part as the message. With voice the first part is the
    // header alone, and the 0 still ends the joined bytes.
    FcNetworkMessage& part = message.type == kVoiceType ? second : first;
    part.AppendBytes(message.GetData(), message.GetSize());
    part.Nat8(kSystemLinkTerminator);
}

bool FcSystemLinkFrame::WritePacket(FcNetworkMessage& out, const FcNetworkMessage& first,
                                    const FcNetworkMessage& second)
{
    // Summed in 64 bits so that large parts cannot wrap below the limit. The 1 is the type byte.
    const u64 total = u64(kSystemLinkLengthBytes) + 1 + first.GetSize() + second.GetSize();
    if (total > kSystemLinkMaxDatagram) {
        return false;
    }
    // Parts of 10 and 20 bytes give a length of 11; the second part is measured only by the end of
    // the datagram.
    out.Nat16(static_cast<u16>(1 + first.GetSize()));
    out.Nat8(kSystemLinkData);
    out.AppendBytes(first.GetData(), first.GetSize());
    out.AppendBytes(second.GetData(), second.GetSize());
    return true;
}

bool FcSystemLinkFrame::ReadPacket(const u8* data, u32 size, const u8*& frame, u32& frameSize)
{
    u8 type = 0;
    if (size > kSystemLinkMaxDatagram || !ReadSystemLinkPacketType(data, size, type) || type != kSystemLinkData) {
        return false;
    }
    // The parts lie next to each other, so one range covers both and the length matters only when
    // it is 0. ReadSystemLinkPacketType must have succeeded first, so that the two length bytes
    // are there to load.
    const u32 start = LoadLittleEndian<u16>(data) == 0 ? kSystemLinkLengthBytes : kSystemLinkLengthBytes + 1;
    frame = data + start;
    frameSize = size - start;
    return true;
}

void FcSystemLinkFrame::WriteKeepalive(FcNetworkMessage& out)
{
    out.type = kSystemLinkKeepalive;
    out.Nat8(kSystemLinkKeepalive);
}

void FcSystemLinkFrame::WriteLinkReport(FcNetworkMessage& out, u32 framesSent, u32 framesReceived)
{
    out.type = kSystemLinkLinkReport;
    out.Nat8(kSystemLinkLinkReport);
    // The cast keeps the bit pattern, so ReadLinkReport can take the field as a u32.
    out.Int32(static_cast<s32>(framesSent));
    out.Nat32(framesReceived);
}

void FcSystemLinkFrame::WriteAccepted(FcNetworkMessage& out, u8 clientId)
{
    out.type = kSystemLinkAccepted;
    out.Nat8(kSystemLinkAccepted);
    out.Nat8(clientId);
}

bool FcSystemLinkFrame::ReadLinkReport(fcNetworkMessageReader& reader, u32& framesSent, u32& framesReceived)
{
    // The caller has already taken the id byte. Both counts go through locals, so a report cut
    // after the first one changes neither output.
    const u32 start = reader.Tell();
    u32 sent = 0;
    u32 received = 0;
    if (!reader.Get(&sent) || !reader.Get(&received)) {
        reader.Seek(start);
        return false;
    }
    framesSent = sent;
    framesReceived = received;
    return true;
}

u32 FcSystemLinkFrame::FramesInFlight(u32 framesTransmitted, u32 peerFramesReceived)
{
    // Takes the smaller from the larger so that the unsigned difference cannot wrap: 7 and 5 give
    // 2, and so do 5 and 7.
    return framesTransmitted > peerFramesReceived ? framesTransmitted - peerFramesReceived
                                                  : peerFramesReceived - framesTransmitted;
}
