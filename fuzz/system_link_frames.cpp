// Data packets arrive from other consoles. Whatever the bytes, the frame a
// packet carries is found within the datagram, its header is read within the
// frame or refused without moving, and its messages (the devices' own and
// the race messages) are read as a receiver on either side reads them.
#include "server/remote/qsConnectionMessage.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"
#include "services/network/systemlink/FcSystemLinkFrame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using M = qsConnectionMessage;
using Header = FsSystemLinkFrameHeader;

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void WalkFrame(const u8* frame, u32 frameSize, Header::Direction direction)
{
    fcNetworkMessageReader reader(frame, frameSize);
    Header header;
    if (!header.Read(reader, direction)) {
        Check(reader.Tell() == 0);
        return;
    }
    Check(reader.Tell() == header.GetSize(direction));
    // A header written again reads the same.
    FcNetworkMessage rewritten;
    header.Write(rewritten, direction);
    fcNetworkMessageReader again(rewritten.GetData(), rewritten.GetSize());
    Header back;
    Check(back.Read(again, direction) && back == header && again.AtEnd());

    // A host reads requests, a console notifications.
    const M::Direction side = direction == Header::kClientToHost ? M::kToServer : M::kToClient;
    M message;
    u8 id = 0;
    while (reader.Get(&id) && id != kSystemLinkTerminator) {
        if (id == kSystemLinkKeepalive) {
            continue;
        }
        if (id == kSystemLinkLinkReport) {
            u32 sent = 0;
            u32 received = 0;
            if (!FcSystemLinkFrame::ReadLinkReport(reader, sent, received)) {
                break;
            }
            FcSystemLinkFrame::FramesInFlight(sent, received);
            continue;
        }
        const u32 before = reader.Tell();
        if (message.Read(side, id, reader) != M::kRead) {
            Check(reader.Tell() == before);
            break;
        }
        Check(reader.Tell() <= frameSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 1 << 16) {
        return 0;
    }
    const u8* frame = nullptr;
    u32 frameSize = 0;
    if (!FcSystemLinkFrame::ReadPacket(data, u32(size), frame, frameSize)) {
        return 0;
    }
    Check(size <= kSystemLinkMaxDatagram && frame >= data && frame + frameSize == data + size);
    WalkFrame(frame, frameSize, Header::kClientToHost);
    WalkFrame(frame, frameSize, Header::kHostToClient);
    return 0;
}
