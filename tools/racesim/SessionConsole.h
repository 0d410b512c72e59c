#pragma once

#include "client/session/qcClient.h"

// The harness's console as a real client session: every notification goes
// to the session first, so that it answers the race server as a console
// does, and then to a watcher that prints and keeps what the harness shows.
// A joining watcher also hears the network's two steps.
class SessionConsole final : public qcClient {
public:
  explicit SessionConsole(qiClientConnection &watcher,
                          qiJoiningClient *joining = nullptr)
      : m_watcher(watcher), m_joining(joining) {}
  SessionConsole(const SessionConsole &) = delete;
  SessionConsole &operator=(const SessionConsole &) = delete;

  void ConnectionAdded(u8 connection) override;
  void ConnectionRemoved(u8 connection) override;
  void PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 controllerPort,
                   const qsPlayerInfo &info, u8 controlMethod,
                   u32 state) override;
  void PlayerRejected(u8 localPlayer) override;
  void PlayerRemoved(u8 player, float serverTime) override;
  void PlayerInfoChanged(u8 player, const qsPlayerInfo &info) override;
  void LoadTrack(const FcString &track, u8 laps) override;
  void UpdateCountdown(float progress) override;
  void PlaceOnGrid(u8 player, const FcVector &position,
                   const FcQuaternion &orientation, u32 gridPlace,
                   bool startFlag) override;
  void RaceInitialised(const qsServerKeyframe &keyframe,
                       const FcArray<u8> &positions) override;
  void StartRace() override;
  void RaceResults(float serverTime, const FcArray<u8> &places) override;
  void ReturnToLobby() override;
  void PlayerStateChanged(u8 player, u32 state) override;
  void UpdateKeyframe(const qsServerKeyframe &keyframe) override;
  void SetLapData(u8 player, const sLapData &lap) override;
  void RaceFinished(u8 winner) override;
  void SetPlayerPosition(u8 player, u8 position) override;
  void SetPaused(bool paused, u8 player) override;
  void ReceiveVoiceData(u8 source, const qsVoicePacketList &packets) override;
  void SetVoiceMute(u8 connection, u8 a, u8 b, bool flag) override;
  void SetCommunicatorState(u8 connection, u8 localPlayer, bool flag) override;
  void SetLobbyTrack(u32 track, u32 value) override;
  void ConnectToServer(u8 connection) override;
  void ResetToFrontEnd() override;

private:
  qiClientConnection &m_watcher;
  qiJoiningClient *m_joining = nullptr;
};
