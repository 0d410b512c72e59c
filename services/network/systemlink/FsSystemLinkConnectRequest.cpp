/*
 * Writes and reads the join request with its fields in one fixed order. Read compares the size,
 * type and length before it assigns a field, which is what keeps a refused request unchanged.
 */
#include "services/network/systemlink/FsSystemLinkConnectRequest.h"

#include "services/network/FcNetworkMessage.h"
#include "services/network/NetworkBytes.h"
#include "services/network/fcNetworkMessageReader.h"

void FsSystemLinkConnectRequest::Write(FcNetworkMessage& out) const
{
    out.Nat16(kGameDataLength);
    out.Nat8(kSystemLinkConnectRequest);
    out.Nat8Array(key_id, sizeof(key_id));
    out.Nat8Array(key, sizeof(key));
    out.Nat8Array(address, sizeof(address));
    out.Nat16Array(name, kSystemLinkClientNameUnits);
}

bool FsSystemLinkConnectRequest::Read(const u8* data, u32 size)
{
    u8 type = 0;
    if (size != kSystemLinkConnectRequestBytes || !ReadSystemLinkPacketType(data, size, type) ||
        type != kSystemLinkConnectRequest || LoadLittleEndian<u16>(data) != kGameDataLength) {
        return false;
    }
    // Of the 83 bytes, 3 are the length and type, which leaves 80 for the fields; the length
    // counts 81 because it includes the type.
    fcNetworkMessageReader reader(data + 3, size - 3);
    reader.Nat8Array(key_id, sizeof(key_id));
    reader.Nat8Array(key, sizeof(key));
    reader.Nat8Array(address, sizeof(address));
    reader.Nat16Array(name, kSystemLinkClientNameUnits);
    return true;
}
