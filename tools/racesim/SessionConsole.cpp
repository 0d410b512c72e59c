/*
 * Lets a second listener follow everything a local qcClient is told. Each notification goes first
 * to the qcClient base and then, with the same arguments, to m_watcher, all within the one call.
 * The two session-level calls at the end, ConnectToServer and ResetToFrontEnd, go to the optional
 * m_joining instead of the watcher. A notification that qcClient handles but that is not
 * overridden here would reach the client alone.
 */
#include "tools/racesim/SessionConsole.h"

#include "server/race/qsPlayerInfo.h"
#include "server/race/qsVoicePacketList.h"
#include "server/race/sLapData.h"

// The qcClient:: qualifier is needed here and in the methods below: without it the call would find
// this override again and recurse without end.
void SessionConsole::ConnectionAdded(u8 connection) {
  qcClient::ConnectionAdded(connection);
  m_watcher.ConnectionAdded(connection);
}

void SessionConsole::ConnectionRemoved(u8 connection) {
  qcClient::ConnectionRemoved(connection);
  m_watcher.ConnectionRemoved(connection);
}

// The watcher gets the same indices and info as the client, so both can number players alike in
// the later notifications, which carry only the player index.
void SessionConsole::PlayerAdded(u8 owner, u8 localPlayer, u8 player,
                                 u32 controllerPort, const qsPlayerInfo &info,
                                 u8 controlMethod, u32 state) {
  qcClient::PlayerAdded(owner, localPlayer, player, controllerPort, info,
                        controlMethod, state);
  m_watcher.PlayerAdded(owner, localPlayer, player, controllerPort, info,
                        controlMethod, state);
}

void SessionConsole::PlayerRejected(u8 localPlayer) {
  qcClient::PlayerRejected(localPlayer);
  m_watcher.PlayerRejected(localPlayer);
}

// The client has already handled the removal when the watcher hears of it, so the watcher should
// work from the arguments and not count on the client still holding the player.
void SessionConsole::PlayerRemoved(u8 player, float serverTime) {
  qcClient::PlayerRemoved(player, serverTime);
  m_watcher.PlayerRemoved(player, serverTime);
}

void SessionConsole::PlayerInfoChanged(u8 player, const qsPlayerInfo &info) {
  qcClient::PlayerInfoChanged(player, info);
  m_watcher.PlayerInfoChanged(player, info);
}

void SessionConsole::LoadTrack(const FcString &track, u8 laps) {
  qcClient::LoadTrack(track, laps);
  m_watcher.LoadTrack(track, laps);
}

void SessionConsole::UpdateCountdown(float progress) {
  qcClient::UpdateCountdown(progress);
  m_watcher.UpdateCountdown(progress);
}

void SessionConsole::PlaceOnGrid(u8 player, const FcVector &position,
                                 const FcQuaternion &orientation, u32 gridPlace,
                                 bool startFlag) {
  qcClient::PlaceOnGrid(player, position, orientation, gridPlace, startFlag);
  m_watcher.PlaceOnGrid(player, position, orientation, gridPlace, startFlag);
}

// Both receive the same keyframe and positions by const reference; no copy is made in between.
void SessionConsole::RaceInitialised(const qsServerKeyframe &keyframe,
                                     const FcArray<u8> &positions) {
  qcClient::RaceInitialised(keyframe, positions);
  m_watcher.RaceInitialised(keyframe, positions);
}

void SessionConsole::StartRace() {
  qcClient::StartRace();
  m_watcher.StartRace();
}

void SessionConsole::RaceResults(float serverTime, const FcArray<u8> &places) {
  qcClient::RaceResults(serverTime, places);
  m_watcher.RaceResults(serverTime, places);
}

void SessionConsole::ReturnToLobby() {
  qcClient::ReturnToLobby();
  m_watcher.ReturnToLobby();
}

void SessionConsole::PlayerStateChanged(u8 player, u32 state) {
  qcClient::PlayerStateChanged(player, state);
  m_watcher.PlayerStateChanged(player, state);
}

// The keyframe is only passed along, so a listener that needs it after the call has to keep its
// own copy.
void SessionConsole::UpdateKeyframe(const qsServerKeyframe &keyframe) {
  qcClient::UpdateKeyframe(keyframe);
  m_watcher.UpdateKeyframe(keyframe);
}

void SessionConsole::SetLapData(u8 player, const sLapData &lap) {
  qcClient::SetLapData(player, lap);
  m_watcher.SetLapData(player, lap);
}

void SessionConsole::RaceFinished(u8 winner) {
  qcClient::RaceFinished(winner);
  m_watcher.RaceFinished(winner);
}

void SessionConsole::SetPlayerPosition(u8 player, u8 position) {
  qcClient::SetPlayerPosition(player, position);
  m_watcher.SetPlayerPosition(player, position);
}

void SessionConsole::SetPaused(bool paused, u8 player) {
  qcClient::SetPaused(paused, player);
  m_watcher.SetPaused(paused, player);
}

void SessionConsole::ReceiveVoiceData(u8 source,
                                      const qsVoicePacketList &packets) {
  qcClient::ReceiveVoiceData(source, packets);
  m_watcher.ReceiveVoiceData(source, packets);
}

void SessionConsole::SetVoiceMute(u8 connection, u8 a, u8 b, bool flag) {
  qcClient::SetVoiceMute(connection, a, b, flag);
  m_watcher.SetVoiceMute(connection, a, b, flag);
}

void SessionConsole::SetCommunicatorState(u8 connection, u8 localPlayer,
                                          bool flag) {
  qcClient::SetCommunicatorState(connection, localPlayer, flag);
  m_watcher.SetCommunicatorState(connection, localPlayer, flag);
}

void SessionConsole::SetLobbyTrack(u32 track, u32 value) {
  qcClient::SetLobbyTrack(track, value);
  m_watcher.SetLobbyTrack(track, value);
}

// The watcher is not told of this call. m_joining may be null, in which case the client alone
// handles the connection.
void SessionConsole::ConnectToServer(u8 connection) {
  qcClient::ConnectToServer(connection);
  if (m_joining != nullptr) {
    m_joining->ConnectToServer(connection);
  }
}

// The client finishes its own reset before m_joining is told, the same order as in
// ConnectToServer.
void SessionConsole::ResetToFrontEnd() {
  qcClient::ResetToFrontEnd();
  if (m_joining != nullptr) {
    m_joining->ResetToFrontEnd();
  }
}
