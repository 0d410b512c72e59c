#pragma once

#include "server/race/qiClientConnection.h"
#include "server/remote/qsConnectionMessage.h"
#include "services/network/FcNetworkMessage.h"

class FiNetworkDeviceServer;

// One joined console as the race server on the host sees it: every
// notification becomes one message to that console through the host device.
// The race state goes out at most once per throttle_rate seconds of server
// time, as a compact keyframe; a power move seen on a tick whose keyframe is
// not sent is latched into the next one that is.
class qcRemoteClientConnection : public qiClientConnection {
    FC_DECLARE_CLASS(qcRemoteClientConnection);

public:
    static constexpr u32 kSizeHistory = 5;
    static constexpr u32 kSlots = qsServerKeyframe::kMaxBlades;
    // The host device's extra time-out in the lobby and the race, and while
    // the consoles load the track.
    static constexpr u32 kTimeoutExtraMs = 2000;
    static constexpr u32 kLoadingTimeoutExtraMs = 10000;

    // Connection state 1 (front end).
    qcRemoteClientConnection();
    qcRemoteClientConnection(const qcRemoteClientConnection&) = delete;
    qcRemoteClientConnection& operator=(const qcRemoteClientConnection&) = delete;

    // Registered.
    float throttle_rate = 0.01f;
    float mean_bandwidth = 0.0f;

    // The console's index, the target of every send, and the host device
    // (not owned).
    void Attach(u8 connection, FiNetworkDeviceServer* device);
    u8 GetConnectionIndex() const { return m_connection; }
    FiNetworkDeviceServer* GetDevice() const { return m_device; }
    float GetLastSentTime() const { return m_lastSentTime; }
    u32 GetLatchedPowerMove(u32 slot) const { return slot < kSlots ? m_latchedPowerMoves[slot] : 0; }

    // qiClientConnection: each notification is one message to the console.
    void ConnectionAdded(u8 connection) override;
    void ConnectionRemoved(u8 connection) override;
    void PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 controllerPort, const qsPlayerInfo& info,
                     u8 controlMethod, u32 state) override;
    void PlayerRejected(u8 localPlayer) override;
    void PlayerRemoved(u8 player, float serverTime) override;
    void PlayerInfoChanged(u8 player, const qsPlayerInfo& info) override;
    // Raises the host device's extra time-out for the load first.
    void LoadTrack(const FcString& track, u8 laps) override;
    void UpdateCountdown(float progress) override;
    // No message: a remote console places its blades from RaceInitialised.
    void PlaceOnGrid(u8 player, const FcVector& position, const FcQuaternion& orientation, u32 gridPlace,
                     bool startFlag) override;
    void RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions) override;
    // Brings the extra time-out back after sending.
    void StartRace() override;
    void RaceResults(float serverTime, const FcArray<u8>& places) override;
    void ReturnToLobby() override;
    void PlayerStateChanged(u8 player, u32 state) override;
    // Throttled by server time.
    void UpdateKeyframe(const qsServerKeyframe& keyframe) override;
    void SetLapData(u8 player, const sLapData& lap) override;
    void RaceFinished(u8 winner) override;
    void SetPlayerPosition(u8 player, u8 position) override;
    void SetPaused(bool paused, u8 player) override;
    void ReceiveVoiceData(u8 source, const qsVoicePacketList& packets) override;
    void SetVoiceMute(u8 connection, u8 a, u8 b, bool flag) override;
    void SetCommunicatorState(u8 connection, u8 localPlayer, bool flag) override;
    void SetLobbyTrack(u32 track, u32 value) override;

private:
    // Writes m_out (its id and members set) and hands it to the device.
    void Send();
    void SendId(qeClientMessage id);

    FiNetworkDeviceServer* m_device = nullptr;
    FcNetworkMessage m_message;
    float m_lastSentTime = 0.0f;
    u32 m_sizeCount = 0;
    u32 m_sizeHead = 0;
    u32 m_sizes[kSizeHistory] = {};
    u32 m_latchedPowerMoves[kSlots] = {};
    u8 m_connection = 0;
    // The notification being written.
    qsConnectionMessage m_out;
};
