#pragma once

#include "core/CoreTypes.h"

class FcNetworkMessage;

// What travels between consoles in a system-link game, and the rules both
// ends keep. Sessions are a star: every client talks only to its host.
//
// Discovery runs over UDP (probes and replies broadcast to the discovery
// port); connection and data packets go to the data port of the peer over
// the voice-and-data protocol, each beginning with a u16 game-data length L
// and the packet type. All numbers are little-endian; names are UTF-16.

// Ports and channels.
constexpr u16 kSystemLinkDiscoveryPort = 1002;
constexpr u16 kSystemLinkDataPort = 1000;
constexpr u32 kSystemLinkVdpProtocol = 254;

// Packet types: the first byte of a discovery packet, the byte after L of a
// data-port packet.
constexpr u8 kSystemLinkProbe = 0;
constexpr u8 kSystemLinkSessionReply = 1;
constexpr u8 kSystemLinkConnectRequest = 2;
constexpr u8 kSystemLinkRefusal = 4;
constexpr u8 kSystemLinkAcceptance = 5;
constexpr u8 kSystemLinkData = 6;

// Packet sizes.
constexpr u32 kSystemLinkProbeBytes = 9;
constexpr u32 kSystemLinkSessionReplyBytes = 159;
constexpr u32 kSystemLinkConnectRequestBytes = 83;
constexpr u32 kSystemLinkRefusalBytes = 3;
constexpr u32 kSystemLinkAcceptanceBytes = 60;
// Bytes before a data-port packet's type byte (the u16 L).
constexpr u32 kSystemLinkLengthBytes = 2;
// The largest data-port datagram (the receivers' buffers).
constexpr u32 kSystemLinkMaxDatagram = 4000;
// The largest frame a client handles.
constexpr u32 kSystemLinkMaxClientFrame = 1024;

// The opaque records of the network layer, carried as they are.
constexpr u32 kSystemLinkNonceBytes = 8;
constexpr u32 kSystemLinkKeyIdBytes = 8;
constexpr u32 kSystemLinkKeyBytes = 16;
constexpr u32 kSystemLinkAddressBytes = 36;
// Names: a session or host player name in a reply (zero-terminated, at most
// 19 characters), a client name in a request or acceptance (the first ten
// units, zero-padded, not necessarily terminated).
constexpr u32 kSystemLinkNameUnits = 20;
constexpr u32 kSystemLinkClientNameUnits = 10;
// A reply whose key id's first byte has either of these bits set is not
// taken.
constexpr u8 kSystemLinkKeyIdRejectMask = 0xC0;
// A search sends this many probes with one nonce.
constexpr u32 kSystemLinkProbesPerSearch = 3;

// A host's slots: slot 0 is never given to a client.
constexpr u32 kSystemLinkHostSlots = 8;

// Frame header: the reliability marker.
constexpr u8 kSystemLinkReliableMarker = 0xFF;
constexpr u8 kSystemLinkUnreliableMarker = 0x00;

// Messages that the devices send and consume themselves (race messages use
// ids from 7 up).
constexpr u8 kSystemLinkTerminator = 0;
constexpr u8 kSystemLinkAccepted = 2;    // host to client: Nat8 client id; reliable
constexpr u8 kSystemLinkKeepalive = 5;   // both: no body; unreliable
constexpr u8 kSystemLinkLinkReport = 6;  // both: frames sent, frames received; unreliable

// Timers, in engine milliseconds; every one fires only when more than its
// value has passed.
constexpr u32 kSystemLinkKeepaliveMs = 300;
constexpr u32 kSystemLinkResendMs = 500;
// Seconds of accumulated frame time between link reports.
constexpr float kSystemLinkLinkReportSeconds = 2.0f;
// A connecting client's allowance before its acceptance; the extra time-out
// comes on top, before and after.
constexpr u32 kSystemLinkConnectAllowanceMs = 5000;
// A connecting client sends its request again at this interval until it is
// accepted, so that one lost request or acceptance does not lose the join.
// A host answers a repeat from a console it admitted with the acceptance
// again, so the repeats are harmless to a host that heard the first.
constexpr u32 kSystemLinkConnectResendMs = 500;
// The extra time-out: at start and during a race, and while a track loads.
constexpr u32 kSystemLinkTimeoutExtraMs = 2000;
constexpr u32 kSystemLinkLoadingTimeoutExtraMs = 10000;

// The sequence number after sequence: 255 is followed by 0.
inline u8 NextSystemLinkSequence(u8 sequence)
{
    return static_cast<u8>(sequence + 1);
}

// Whether a reliable frame with sequence received is new after the last one
// received (0 at the start): ahead of it by 1 to 127, counting round the wrap
// (8 after 7, 0 after 255). Anything else is a duplicate whose messages are
// skipped: a late copy of 255 after 0 is as old as a copy of 3 after 7.
inline bool IsNewSystemLinkSequence(u8 received, u8 last)
{
    const u8 ahead = static_cast<u8>(received - last);
    return ahead != 0 && ahead < 128;
}

// Whether more than limit milliseconds have passed from since to now, in
// unsigned 32-bit arithmetic (the clock may wrap).
inline bool SystemLinkTimerExpired(u32 now, u32 since, u32 limit)
{
    return static_cast<u32>(now - since) > limit;
}

// A data-port packet's header: L, then the type byte.
void WriteSystemLinkPacketHeader(u8* out, u16 gameDataLength, u8 type);
// The type of a data-port datagram; false for one of 2 bytes or fewer,
// which is ignored.
bool ReadSystemLinkPacketType(const u8* data, u32 size, u8& type);

// The host's refusal of a connection request (3 bytes: L = 1, type 4), and
// whether a datagram is one.
void WriteSystemLinkRefusal(FcNetworkMessage& out);
bool IsSystemLinkRefusal(const u8* data, u32 size);
