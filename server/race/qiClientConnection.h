#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class FcQuaternion;
class FcString;
class FcVector;
struct qsPlayerInfo;
struct qsServerKeyframe;
struct qsVoicePacketList;
struct sLapData;

// One console as the race server sees it: the notifications the server
// sends. Locally the client itself implements it; for a remote console a
// proxy turns each call into a message. The server reads and overwrites the
// connection state.
class qiClientConnection : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(qiClientConnection);

public:
    // Connection states: the client advances them through its session, and
    // the server sets 2, 3, 5, 7 and 8.
    static constexpr u32 kStateStarted = 0;
    static constexpr u32 kStateFrontEnd = 1;
    static constexpr u32 kStateLobby = 2;
    static constexpr u32 kStateWaiting = 3;       // waiting for the event, or joined late
    static constexpr u32 kStateTrackLoaded = 4;   // loaded by the client
    static constexpr u32 kStateLoadReported = 5;  // loaded and reported
    static constexpr u32 kStateIntro = 6;
    static constexpr u32 kStateReady = 7;
    static constexpr u32 kStateRacing = 8;
    static constexpr u32 kStateFinished = 9;
    static constexpr u32 kStateReplay = 10;
    static constexpr u32 kStateSavedReplay = 11;

    virtual void ConnectionAdded(u8 connection) = 0;
    virtual void ConnectionRemoved(u8 connection) = 0;
    virtual void PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 controllerPort, const qsPlayerInfo& info,
                             u8 controlMethod, u32 state) = 0;
    virtual void PlayerRejected(u8 localPlayer) = 0;
    virtual void PlayerRemoved(u8 player, float serverTime) = 0;
    virtual void PlayerInfoChanged(u8 player, const qsPlayerInfo& info) = 0;
    virtual void LoadTrack(const FcString& track, u8 laps) = 0;
    virtual void UpdateCountdown(float progress) = 0;
    virtual void PlaceOnGrid(u8 player, const FcVector& position, const FcQuaternion& orientation, u32 gridPlace,
                             bool startFlag) = 0;
    // positions: the race position of each racing blade, in player order.
    virtual void RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions) = 0;
    virtual void StartRace() = 0;
    // places: the final place of each blade that took part, in player order
    // (0 for one that has not finished).
    virtual void RaceResults(float serverTime, const FcArray<u8>& places) = 0;
    virtual void ReturnToLobby() = 0;
    virtual void PlayerStateChanged(u8 player, u32 state) = 0;
    virtual void UpdateKeyframe(const qsServerKeyframe& keyframe) = 0;
    virtual void SetLapData(u8 player, const sLapData& lap) = 0;
    // 255 when there is no winner.
    virtual void RaceFinished(u8 winner) = 0;
    virtual void SetPlayerPosition(u8 player, u8 position) = 0;
    virtual void SetPaused(bool paused, u8 player) = 0;
    virtual void ReceiveVoiceData(u8 source, const qsVoicePacketList& packets) = 0;
    virtual void SetVoiceMute(u8 connection, u8 a, u8 b, bool flag) = 0;
    virtual void SetCommunicatorState(u8 connection, u8 localPlayer, bool flag) = 0;
    virtual void SetLobbyTrack(u32 track, u32 value) = 0;

    u32 state = kStateStarted;
};
