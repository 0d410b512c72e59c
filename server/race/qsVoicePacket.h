#pragma once

#include "core/containers/FcArray.h"

// One packet of encoded voice from a player's communicator.
struct qsVoicePacket {
    static constexpr u32 kDataBytes = 10;

    // The local player whose voice it is.
    u8 player = 0;
    u8 data[kDataBytes] = {};

    bool operator==(const qsVoicePacket&) const = default;
};

// The voice packets of one send.
using qsVoicePacketList = FcArray<qsVoicePacket>;

// Nat8 player, the data bytes.
FiOutputArchive& Write(FiOutputArchive& archive, const qsVoicePacket& packet);
FiInputArchive& Read(FiInputArchive& archive, qsVoicePacket& packet);

// Nat8 count, then the packets: 1 + 11 x count bytes. A count carries at
// most 255; packets beyond it are not sent.
FiOutputArchive& WriteVoicePacketList(FiOutputArchive& archive, const qsVoicePacketList& packets);
// Reads a list into packets (its capacity grows to the count). A count
// beyond the data fails the archive and leaves packets empty.
FiInputArchive& ReadVoicePacketList(FiInputArchive& archive, qsVoicePacketList& packets);
