#pragma once

#include "server/race/qiClientConnection.h"

// The client session of a console that joins another console's race, as its
// remote server connection sees it: the notifications of the race server,
// and the two steps that only the network brings about.
class qiJoiningClient : public qiClientConnection {
    FC_DECLARE_ABSTRACT_CLASS(qiJoiningClient);

public:
    // The host accepted this console as that connection index: the session
    // stores it, marks the connection established and joins the race server
    // (ConnectClient).
    virtual void ConnectToServer(u8 connection) = 0;
    // The link is gone or was never made: back to the front end, the race
    // and its players dropped.
    virtual void ResetToFrontEnd() = 0;
};

// Whether the host has accepted this console since the last connect attempt
// (the disconnected screen tells a lost link from a session never reached by
// it). The client session reads and writes the same byte as its connected
// flag, so that a new attempt clears what an earlier server set.
extern u8 g_connectionEstablished;
bool IsConnectionEstablished();
void SetConnectionEstablished(bool established);
