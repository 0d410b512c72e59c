/*
 * Writes and reads the acceptance packet; the two methods must keep the same field order, as
 * nothing in the packet marks the fields.
 */
#include "services/network/systemlink/FsSystemLinkAcceptance.h"

#include "services/network/FcNetworkMessage.h"
#include "services/network/NetworkBytes.h"
#include "services/network/fcNetworkMessageReader.h"

void FsSystemLinkAcceptance::Write(FcNetworkMessage& out) const
{
    out.Nat16(kGameDataLength);
    out.Nat8(kSystemLinkAcceptance);
    out.Nat8Array(address, sizeof(address));
    out.Nat8(last_slot);
    out.Nat16Array(name, kSystemLinkClientNameUnits);
}

bool FsSystemLinkAcceptance::Read(const u8* data, u32 size)
{
    u8 type = 0;
    if (size != kSystemLinkAcceptanceBytes || !ReadSystemLinkPacketType(data, size, type) ||
        type != kSystemLinkAcceptance || LoadLittleEndian<u16>(data) != kGameDataLength) {
        return false;
    }
    // Starts past the two length bytes and the type. The reads below go unchecked, so
    // kSystemLinkAcceptanceBytes must stay equal to these 3 bytes plus the fields.
    fcNetworkMessageReader reader(data + 3, size - 3);
    reader.Nat8Array(address, sizeof(address));
    reader.Nat8(&last_slot);
    reader.Nat16Array(name, kSystemLinkClientNameUnits);
    return true;
}
