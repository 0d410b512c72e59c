#pragma once

#include "services/network/systemlink/SystemLinkProtocol.h"

class FcNetworkMessage;
class fcNetworkMessageReader;

// The start of every frame: the client's id (only from client to host), the
// reliability marker, the sequence (only in a reliable frame) and the
// acknowledgement, the sequence of the last reliable frame received from the
// peer. The messages and the terminator 0 follow.
struct FsSystemLinkFrameHeader {
    // Which way a frame travels: only a client's frames name the client.
    enum Direction : u8 { kClientToHost, kHostToClient };

    u8 client_id = 0;
    bool reliable = false;
    u8 sequence = 0;
    u8 acknowledgement = 0;

    // 2 to 4 bytes.
    u32 GetSize(Direction direction) const;
    // Appends the header: marker 0xFF or 0x00.
    void Write(FcNetworkMessage& out, Direction direction) const;
    // Reads a header; any marker but 0 is reliable. The fields of a form
    // that does not carry them (client id towards a client, sequence of an
    // unreliable frame) become 0. False, with the reader and the header as
    // they were, when the frame is too short.
    bool Read(fcNetworkMessageReader& reader, Direction direction);

    bool operator==(const FsSystemLinkFrameHeader&) const = default;
};
