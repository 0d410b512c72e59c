#pragma once

#include "services/network/systemlink/SystemLinkProtocol.h"

class FcNetworkMessage;

// A searching client's probe (discovery, 9 bytes): type 0 and a nonce of
// eight random bytes that the replies copy.
struct FsSystemLinkProbe {
    u8 nonce[kSystemLinkNonceBytes] = {};

    // Appends the packet.
    void Write(FcNetworkMessage& out) const;
    // Takes a datagram of exactly 9 bytes of type 0; otherwise false and the
    // probe is unchanged.
    bool Read(const u8* data, u32 size);

    bool operator==(const FsSystemLinkProbe&) const = default;
};
