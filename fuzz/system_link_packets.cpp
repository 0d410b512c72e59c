// Discovery and connection packets arrive from any console on the network.
// Whatever the bytes, a packet is taken only whole, with its exact size and
// type; what is taken writes back as the same packet (a reply's names always
// end within their fields).
#include "services/network/FcNetworkMessage.h"
#include "services/network/systemlink/FsSystemLinkAcceptance.h"
#include "services/network/systemlink/FsSystemLinkConnectRequest.h"
#include "services/network/systemlink/FsSystemLinkProbe.h"
#include "services/network/systemlink/FsSystemLinkSessionReply.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// A packet read from the bytes writes back as the same bytes.
template <typename Packet>
void CheckPacket(const std::uint8_t* data, size_t size, u32 expectedSize)
{
    Packet packet;
    if (!packet.Read(data, u32(size))) {
        return;
    }
    Check(size == expectedSize);
    FcNetworkMessage out;
    packet.Write(out);
    Check(out.GetSize() == expectedSize);
    Packet back;
    Check(back.Read(out.GetData(), out.GetSize()) && back == packet);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 1 << 16) {
        return 0;
    }
    CheckPacket<FsSystemLinkProbe>(data, size, kSystemLinkProbeBytes);
    CheckPacket<FsSystemLinkConnectRequest>(data, size, kSystemLinkConnectRequestBytes);
    CheckPacket<FsSystemLinkAcceptance>(data, size, kSystemLinkAcceptanceBytes);
    CheckPacket<FsSystemLinkSessionReply>(data, size, kSystemLinkSessionReplyBytes);
    FsSystemLinkSessionReply reply;
    if (reply.Read(data, u32(size))) {
        Check(reply.session_name[kSystemLinkNameUnits - 1] == 0 && reply.host_name[kSystemLinkNameUnits - 1] == 0);
        const u8 nonce[kSystemLinkNonceBytes] = {};
        reply.IsAnswerTo(nonce);
    }
    if (IsSystemLinkRefusal(data, u32(size))) {
        Check(size == kSystemLinkRefusalBytes);
    }
    u8 type = 0;
    if (ReadSystemLinkPacketType(data, u32(size), type)) {
        Check(size > 2 && type == data[2]);
    }
    return 0;
}
