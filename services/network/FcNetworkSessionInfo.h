#pragma once

#include "core/CoreTypes.h"

// A session that can be joined, as a client device is told to connect to it
// and answers when asked for its host. The keys and the address record are
// opaque records of the network layer, made at run time; no value of them is
// fixed anywhere.
class FcNetworkSessionInfo {
public:
    static constexpr u32 kKeyIdBytes = 8;
    static constexpr u32 kKeyBytes = 16;
    static constexpr u32 kAddressBytes = 36;
    static constexpr u32 kNameUnits = 20;

    virtual ~FcNetworkSessionInfo() = default;

    u8 key_id[kKeyIdBytes] = {};
    u8 key[kKeyBytes] = {};
    // The host console's address record.
    u8 host_address[kAddressBytes] = {};
    // The session's name, UTF-16, zero-terminated.
    u16 name[kNameUnits] = {};
    // The host player's name, UTF-16, zero-terminated.
    u16 second_name[kNameUnits] = {};

    bool operator==(const FcNetworkSessionInfo&) const = default;
};
