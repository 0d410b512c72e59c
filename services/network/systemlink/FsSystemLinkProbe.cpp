/*
 * Writes and reads the search probe, which begins with its type and, unlike the connect request,
 * carries no length.
 */
#include "services/network/systemlink/FsSystemLinkProbe.h"

#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"

void FsSystemLinkProbe::Write(FcNetworkMessage& out) const
{
    out.Nat8(kSystemLinkProbe);
    out.Nat8Array(nonce, sizeof(nonce));
}

bool FsSystemLinkProbe::Read(const u8* data, u32 size)
{
    // The null and size tests come first because data[0] is read directly.
    if (data == nullptr || size != kSystemLinkProbeBytes || data[0] != kSystemLinkProbe) {
        return false;
    }
    fcNetworkMessageReader reader(data + 1, size - 1);
    reader.Nat8Array(nonce, sizeof(nonce));
    return true;
}
