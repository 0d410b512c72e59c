#pragma once

#include "services/network/systemlink/SystemLinkProtocol.h"

class FcNetworkMessage;

// A host's announcement of a client it accepted (data port, 60 bytes,
// L = 58), sent to every one of its slots: the accepted client's address
// record, the host's slot count minus one and the client's name as its
// request gave it.
struct FsSystemLinkAcceptance {
    static constexpr u16 kGameDataLength = kSystemLinkAcceptanceBytes - kSystemLinkLengthBytes;

    u8 address[kSystemLinkAddressBytes] = {};
    // Clients ignore it.
    u8 last_slot = kSystemLinkHostSlots - 1;
    u16 name[kSystemLinkClientNameUnits] = {};

    void Write(FcNetworkMessage& out) const;
    // Takes a datagram of exactly 60 bytes of type 5 with L = 58; otherwise
    // false and the acceptance is unchanged.
    bool Read(const u8* data, u32 size);

    bool operator==(const FsSystemLinkAcceptance&) const = default;
};
