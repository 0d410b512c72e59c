#pragma once

#include "core/CoreTypes.h"

class fcNetworkMessageReader;

// The receiver of one connection's messages: the remote server connection
// on a joining console, the remote client manager on a host.
class FiNetworkListener {
public:
    // Events that a device gives its listener; ids 1 to 4 never travel as
    // race messages.
    static constexpr u8 kConnectionLost = 1;  // client: the host is gone; no body
    static constexpr u8 kAccepted = 2;        // client: Nat8, its connection index
    static constexpr u8 kConsoleJoined = 3;   // host: Nat8 connection index
    static constexpr u8 kConsoleLeft = 4;     // host: Nat8 connection index

    virtual ~FiNetworkListener() = default;

    // Once for every message of a received frame, with the reader just after
    // the id byte. The listener reads exactly the message's arguments: the
    // device reads the next id from the same reader when the call returns.
    virtual void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) = 0;

    // The host device's form: every message and event together with the id
    // of the client it concerns, the one the host gave the console that sent
    // the frame (never an id that the bytes claim), so that no console can
    // speak as another. A host's listener overrides it; by default the id
    // is set aside.
    virtual void OnClientMessage(u8 clientId, u8 id, fcNetworkMessageReader& reader)
    {
        OnNetworkMessage(id, reader);
    }
};
