#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class qiClientConnection;
struct qsPlayerInfo;
struct qsPlayerInput;
struct qsVoicePacketList;

// The race server as a console sees it: the requests a console makes. On
// the console that runs the race it is the server itself; on a joining
// console a proxy turns each call into a message. No request answers; one
// that the server ignores changes nothing and is answered by nothing.
class qiServerConnection : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiServerConnection);

public:
    virtual void ConnectClient(u8 connection, qiClientConnection* client) = 0;
    // A record whose human flag is clear asks for an AI player.
    virtual void AddPlayer(u8 connection, u8 localPlayer, u32 controllerPort, const qsPlayerInfo& info) = 0;
    virtual void RemovePlayer(u8 player) = 0;
    virtual void SetPlayerInfo(u8 player, const qsPlayerInfo& info) = 0;
    virtual void SetPlayerState(u8 player, s32 state) = 0;
    virtual void RespawnPlayerSegmentsAway(u8 player, s32 segments) = 0;
    virtual void RespawnPlayerAtSegment(u8 player, u32 segment) = 0;
    virtual void TrackLoaded(u8 connection) = 0;
    virtual void ReadyToStart(u8 connection) = 0;
    virtual void EndRace(u8 connection) = 0;
    virtual void LeaveRace(u8 connection) = 0;
    virtual void RespawnPlayer(u8 player) = 0;
    virtual void TogglePause(u8 player) = 0;
    virtual void RetirePlayer(u8 player) = 0;
    virtual void AbortRace(u8 player) = 0;
    // One entry per local player; dt is the sender's frame time (0 when the
    // inputs came as a message).
    virtual void SendInputs(const FcArray<qsPlayerInput>& inputs, float dt) = 0;
    virtual void SendVoiceData(u8 source, const qsVoicePacketList& packets) = 0;
    virtual void SendVoiceMute(u8 source, u8 target, u8 a, u8 b, bool flag) = 0;
    virtual void SendCommunicatorState(u8 connection, u8 localPlayer, bool flag) = 0;
};
