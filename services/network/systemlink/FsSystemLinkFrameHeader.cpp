/*
 * Writes and reads a header whose form depends on the direction and the marker. The direction is
 * not in the bytes, so the reader must pass the one the writer used.
 */
#include "services/network/systemlink/FsSystemLinkFrameHeader.h"

#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"

u32 FsSystemLinkFrameHeader::GetSize(Direction direction) const
{
    // A reliable client frame takes 1 + 3 = 4 bytes, an unreliable host frame 2.
    return (direction == kClientToHost ? 1u : 0u) + (reliable ? 3u : 2u);
}

void FsSystemLinkFrameHeader::Write(FcNetworkMessage& out, Direction direction) const
{
    if (direction == kClientToHost) {
        out.Nat8(client_id);
    }
    out.Nat8(reliable ? kSystemLinkReliableMarker : kSystemLinkUnreliableMarker);
    if (reliable) {
        out.Nat8(sequence);
    }
    out.Nat8(acknowledgement);
}

bool FsSystemLinkFrameHeader::Read(fcNetworkMessageReader& reader, Direction direction)
{
    const u32 start = reader.Tell();
    FsSystemLinkFrameHeader header;
    u8 marker = 0;
    // Each read runs only if the one before it succeeded.
    bool ok = (direction != kClientToHost || reader.Get(&header.client_id)) && reader.Get(&marker);
    header.reliable = marker != kSystemLinkUnreliableMarker;
    ok = ok && (!header.reliable || reader.Get(&header.sequence)) && reader.Get(&header.acknowledgement);
    if (!ok) {
        // This restores the position only; the short read has already failed the archive.
        reader.Seek(start);
        return false;
    }
    *this = header;
    return true;
}
