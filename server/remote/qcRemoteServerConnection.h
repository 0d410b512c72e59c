#pragma once

#include "core/containers/FcArray.h"
#include "core/containers/FcList.h"
#include "server/race/qiServerConnection.h"
#include "server/race/qsPlayerInput.h"
#include "server/remote/qsConnectionMessage.h"
#include "server/remote/qsNetworkDevices.h"
#include "server/remote/qsSessionTarget.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/FiNetworkListener.h"
#include "services/network/FsFoundSession.h"
#include "sim/bodies/qsSimFrame.h"

class FiNetworkDeviceClient;
class qiJoiningClient;

// The race server as a console that joins another console's race sees it:
// every request becomes one message to the host through the network client
// device, and every message from the host becomes the notification it
// stands for on the local client session. It owns the client device from
// StartNetwork to StopNetwork, connects to the target session within 30
// seconds, sends the local players' inputs at most once per throttle_rate
// seconds of frame time (latching the one-shot control's press in between)
// and keeps a bandwidth figure of those sends.
class qcRemoteServerConnection : public qiServerConnection, public FiNetworkListener {
    FC_DECLARE_CLASS(qcRemoteServerConnection);

public:
    // Seconds of trying before the connection gives up.
    static constexpr float kConnectLimit = 30.0f;
    // The wait of every frame spent connecting.
    static constexpr u32 kConnectSleepMs = 5;
    // The silence a link may keep before the device reports it lost, beyond
    // its own: in the lobby and the race, and while the consoles load.
    static constexpr u32 kTimeoutExtraMs = 2000;
    static constexpr u32 kLoadingTimeoutExtraMs = 10000;
    // Input entries the latches keep: one per player place.
    static constexpr u32 kLatches = 8;
    static constexpr u32 kSizeHistory = 5;

    qcRemoteServerConnection();
    qcRemoteServerConnection(const qcRemoteServerConnection&) = delete;
    qcRemoteServerConnection& operator=(const qcRemoteServerConnection&) = delete;
    // Stops the network first when it runs.
    ~qcRemoteServerConnection() override;

    // Registered.
    float throttle_rate = 0.01f;
    u32 mean_bandwidth = 0;

    // The module whose client device StartNetwork makes (tests name a module
    // of their own).
    const char* device_module = kNetworkDeviceModule;

    // The local client session; not owned.
    void SetClient(qiJoiningClient* client) { m_client = client; }
    qiJoiningClient* GetClient() const { return m_client; }
    // The session browser writes what to join here.
    qsSessionTarget& GetTarget() { return m_target; }

    // Makes and initialises the client device; false (and no device) when
    // it cannot.
    bool StartNetwork();
    // Disconnects, releases the device and forgets the target (its
    // attributes stay).
    void StopNetwork();
    // Once a frame: services the device (which delivers what arrived), then,
    // while not connected, tries to connect to the target.
    void Poll(const FsFrameTime& frame);
    // Copies of the sessions the device has found, in its order; the caller
    // owns the list. Null without a device or memory.
    FcList<FsFoundSession>* GetFoundSessions() const;

    bool IsStarted() const { return m_started; }
    bool IsConnected() const { return m_connected; }
    bool HasGivenUp() const { return m_gaveUp; }
    // Whether the host refused this console (its session is full): the
    // connection is over and not tried again.
    bool WasRefused() const { return m_refused; }
    // Whether the host went (the session was told): nothing the link
    // brings after that reaches the session until it connects again.
    bool WasLost() const { return m_lost; }
    float GetConnectTime() const { return m_connectTime; }
    float GetSendTime() const { return m_sendTime; }
    float GetLastKeyframeTime() const { return m_lastKeyframeTime; }
    FiNetworkDeviceClient* GetDevice() const { return m_device; }

    // qiServerConnection: each request is one message to the host.
    void ConnectClient(u8 connection, qiClientConnection* client) override;
    void AddPlayer(u8 connection, u8 localPlayer, u32 controllerPort, const qsPlayerInfo& info) override;
    void RemovePlayer(u8 player) override;
    void SetPlayerInfo(u8 player, const qsPlayerInfo& info) override;
    void SetPlayerState(u8 player, s32 state) override;
    void RespawnPlayerSegmentsAway(u8 player, s32 segments) override;
    void RespawnPlayerAtSegment(u8 player, u32 segment) override;
    void TrackLoaded(u8 connection) override;
    void ReadyToStart(u8 connection) override;
    void EndRace(u8 connection) override;
    void LeaveRace(u8 connection) override;
    void RespawnPlayer(u8 player) override;
    void TogglePause(u8 player) override;
    void RetirePlayer(u8 player) override;
    void AbortRace(u8 player) override;
    // Throttled: most calls only latch the one-shot control's press.
    void SendInputs(const FcArray<qsPlayerInput>& inputs, float dt) override;
    void SendVoiceData(u8 source, const qsVoicePacketList& packets) override;
    void SendVoiceMute(u8 source, u8 target, u8 a, u8 b, bool flag) override;
    void SendCommunicatorState(u8 connection, u8 localPlayer, bool flag) override;

    // FiNetworkListener: a message from the host, inside the device's Update.
    void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override;

private:
    // Writes m_out (its id and members set) and hands it to the device.
    void Send();
    // A request that names only a connection or only a player.
    void SendConnection(qeServerMessage id, u8 connection);
    void SendPlayer(qeServerMessage id, u8 player);
    void TryToConnect();

    qsSessionTarget m_target;
    qiJoiningClient* m_client = nullptr;
    FiNetworkDeviceClient* m_device = nullptr;
    bool m_started = false;
    bool m_connected = false;
    bool m_gaveUp = false;
    bool m_refused = false;
    bool m_lost = false;
    float m_connectTime = 0.0f;
    float m_sendTime = 0.0f;
    u32 m_sizeCount = 0;
    u32 m_sizeHead = 0;
    u32 m_sizes[kSizeHistory] = {};
    s32 m_latchedEdge[kLatches] = {};
    u8 m_latchedDown[kLatches] = {};
    float m_lastKeyframeTime = 0.0f;
    FcNetworkMessage m_message;
    // The request being written (its inputs are the pending inputs: the copy
    // of the latest entries that is sent), and the notification being read.
    qsConnectionMessage m_out;
    qsConnectionMessage m_in;
};
