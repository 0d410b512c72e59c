#pragma once

#include "services/network/systemlink/SystemLinkProtocol.h"

class FcNetworkMessage;

// A client's request to join (data port, 83 bytes, L = 81): its own session
// keys, its address record and the first ten units of its name.
struct FsSystemLinkConnectRequest {
    static constexpr u16 kGameDataLength = kSystemLinkConnectRequestBytes - kSystemLinkLengthBytes;

    u8 key_id[kSystemLinkKeyIdBytes] = {};
    u8 key[kSystemLinkKeyBytes] = {};
    u8 address[kSystemLinkAddressBytes] = {};
    // UTF-16, zero-padded; ten units need not end in 0.
    u16 name[kSystemLinkClientNameUnits] = {};

    void Write(FcNetworkMessage& out) const;
    // Takes a datagram of exactly 83 bytes of type 2 with L = 81; otherwise
    // false and the request is unchanged.
    bool Read(const u8* data, u32 size);

    bool operator==(const FsSystemLinkConnectRequest&) const = default;
};
