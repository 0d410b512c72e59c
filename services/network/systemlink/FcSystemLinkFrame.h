#pragma once

#include "services/network/systemlink/FsSystemLinkFrameHeader.h"

// Frames and the data packets that carry them.
//
// A frame is its header, its messages (each an id byte and its arguments)
// and the terminator 0. A data packet (type 6) holds it in two parts: the
// header and every message but voice (message type 7) in the first part,
// measured by the packet's L, and the voice messages in the second part,
// after it to the end of the datagram. The terminator is the frame's last
// byte. The receiver takes both parts as one stream.
class FcSystemLinkFrame {
public:
    // The frame of one message, as the devices send every message:
    // first is reset and gets the header, the message (unless it is voice)
    // and the terminator; second is reset and gets a voice message and then
    // the terminator.
    static void Build(FcNetworkMessage& first, FcNetworkMessage& second, const FsSystemLinkFrameHeader& header,
                      FsSystemLinkFrameHeader::Direction direction, const FcNetworkMessage& message);

    // A data packet: L = 1 + the first part's size, type 6, then both parts.
    // Appended to out; false, with nothing appended, when the datagram would
    // pass kSystemLinkMaxDatagram.
    static bool WritePacket(FcNetworkMessage& out, const FcNetworkMessage& first, const FcNetworkMessage& second);
    // The frame of a data packet: every byte after the type byte (with
    // L = 0, which no sender writes, the type byte too). False for a
    // datagram of another type, of 2 bytes or fewer, or longer than
    // kSystemLinkMaxDatagram.
    static bool ReadPacket(const u8* data, u32 size, const u8*& frame, u32& frameSize);

    // The devices' own messages (the type byte is set to the id).
    static void WriteKeepalive(FcNetworkMessage& out);
    // Int32 frames sent, Nat32 frames received.
    static void WriteLinkReport(FcNetworkMessage& out, u32 framesSent, u32 framesReceived);
    static void WriteAccepted(FcNetworkMessage& out, u8 clientId);
    // The body of a link report; false, with the reader as it was, when it is
    // cut short.
    static bool ReadLinkReport(fcNetworkMessageReader& reader, u32& framesSent, u32& framesReceived);
    // Frames of ours still in flight by the peer's report: the distance
    // between what we transmitted and what the peer received.
    static u32 FramesInFlight(u32 framesTransmitted, u32 peerFramesReceived);
};
