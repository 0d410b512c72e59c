#pragma once

#include "services/network/systemlink/SystemLinkProtocol.h"

class FcNetworkMessage;

// A host's answer to a probe (discovery, 159 bytes): the probe's nonce, the
// session's keys and the host's address record, then what the host
// advertises and two names.
struct FsSystemLinkSessionReply {
    u8 nonce[kSystemLinkNonceBytes] = {};
    u8 key_id[kSystemLinkKeyIdBytes] = {};
    u8 key[kSystemLinkKeyBytes] = {};
    u8 host_address[kSystemLinkAddressBytes] = {};
    u8 player_count = 0;
    u8 max_clients = 0;
    u32 track_index = 0;
    // 1, 2 or 3.
    u32 skill_bracket = 0;
    // UTF-16, zero-terminated, the rest zero.
    u16 session_name[kSystemLinkNameUnits] = {};
    u16 host_name[kSystemLinkNameUnits] = {};

    void Write(FcNetworkMessage& out) const;
    // Takes a datagram of exactly 159 bytes of type 1; otherwise false and
    // the reply is unchanged. The last unit of each name is made 0, so that
    // a name from outside always ends within its field.
    bool Read(const u8* data, u32 size);

    // Whether a searching client takes the reply: it answers the client's
    // current probe and its key id does not begin with either of the two top
    // bits.
    bool IsAnswerTo(const u8 (&probeNonce)[kSystemLinkNonceBytes]) const;

    bool operator==(const FsSystemLinkSessionReply&) const = default;
};
