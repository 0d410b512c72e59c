/*
 * Turns a session reply into its datagram and back, and lets a searching client decide whether a
 * received reply is meant for it. Write and Read go through the fields in the same order, so a
 * change to one has to be made in the other and in the size constant.
 */
#include "services/network/systemlink/FsSystemLinkSessionReply.h"

#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"

#include <cstring>

void FsSystemLinkSessionReply::Write(FcNetworkMessage& out) const
{
    out.Nat8(kSystemLinkSessionReply);
    out.Nat8Array(nonce, sizeof(nonce));
    out.Nat8Array(key_id, sizeof(key_id));
    out.Nat8Array(key, sizeof(key));
    out.Nat8Array(host_address, sizeof(host_address));
    out.Nat8(player_count);
    out.Nat8(max_clients);
    out.Nat32(track_index);
    out.Nat32(skill_bracket);
    out.Nat16Array(session_name, kSystemLinkNameUnits);
    out.Nat16Array(host_name, kSystemLinkNameUnits);
}

bool FsSystemLinkSessionReply::Read(const u8* data, u32 size)
{
    // The size is settled before any byte is read, and it covers all the reads below: 1 + 8 + 8 +
    // 16 + 36 + 1 + 1 + 4 + 4 + 40 + 40 = 159.
    if (data == nullptr || size != kSystemLinkSessionReplyBytes || data[0] != kSystemLinkSessionReply) {
        return false;
    }
    fcNetworkMessageReader reader(data + 1, size - 1);
    reader.Nat8Array(nonce, sizeof(nonce));
    reader.Nat8Array(key_id, sizeof(key_id));
    reader.Nat8Array(key, sizeof(key));
    reader.Nat8Array(host_address, sizeof(host_address));
    reader.Nat8(&player_count);
    reader.Nat8(&max_clients);
    reader.Nat32(&track_index);
    reader.Nat32(&skill_bracket);
    reader.Nat16Array(session_name, kSystemLinkNameUnits);
    reader.Nat16Array(host_name, kSystemLinkNameUnits);
    session_name[kSystemLinkNameUnits - 1] = 0;
    host_name[kSystemLinkNameUnits - 1] = 0;
    return true;
}

bool FsSystemLinkSessionReply::IsAnswerTo(const u8 (&probeNonce)[kSystemLinkNonceBytes]) const
{
    // Only the first byte of the key id counts: 0x3F passes, 0x40 and 0x80 do not.
    return std::memcmp(nonce, probeNonce, sizeof(nonce)) == 0 && (key_id[0] & kSystemLinkKeyIdRejectMask) == 0;
}
