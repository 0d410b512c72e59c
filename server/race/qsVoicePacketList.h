#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"

// One packet of encoded voice from a local player of a console.
struct qsVoicePacket {
    static constexpr u32 kDataBytes = 10;

    u8 player = 0;
    u8 data[kDataBytes] = {};

    bool operator==(const qsVoicePacket&) const = default;
};

// The voice packets of one send (at most 255).
struct qsVoicePacketList {
    static constexpr u32 kMaxPackets = 255;

    FcArray<qsVoicePacket> packets;
};

// Nat8 count, then per packet Nat8 player and the data bytes (1 + 11 x
// count bytes on the wire); packets beyond 255 are not written.
FiOutputArchive& Write(FiOutputArchive& archive, const qsVoicePacketList& list);
// Replaces the list's packets with those read; a count the data cannot hold,
// or memory that runs out, fails the archive and leaves the list empty.
FiInputArchive& Read(FiInputArchive& archive, qsVoicePacketList& list);
