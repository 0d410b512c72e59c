#pragma once

#include "services/network/FcNetworkSessionInfo.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/FsFoundSession.h"
#include "services/network/FsGuid.h"
#include "services/network/device/FcSystemLinkChannel.h"
#include "services/network/qsStartupStepList.h"

#include <string>

class FcNetworkReceiveQueue;
class fcNetworkMessageReader;
class fcSystemLinkClientXbox;

// "FNetworkDeviceXbox": the module of the system-link devices.
FcModule* GetNetworkDeviceModule();

// The client half of a system-link game: finds the sessions that hosts on
// the network advertise, joins one and exchanges frames with its host:
// every outgoing message wrapped in a frame, reliable ones kept until the
// host acknowledges them, keepalives and link reports, a silent host noticed,
// and every received message handed to the connection's listener.
//
// Init fails when the transport cannot start (no address, key or socket).
class fcNetworkDeviceClientXbox : public FiNetworkDeviceClient, private FcSystemLinkChannel::Sink {
    FC_DECLARE_CLASS(fcNetworkDeviceClientXbox);

public:
    // Sessions a search keeps.
    static constexpr u32 kSessionTableSize = 256;
    static constexpr u32 kReceiveQueueBytes = 4096;

    fcNetworkDeviceClientXbox();
    fcNetworkDeviceClientXbox(const fcNetworkDeviceClientXbox&) = delete;
    fcNetworkDeviceClientXbox& operator=(const fcNetworkDeviceClientXbox&) = delete;
    ~fcNetworkDeviceClientXbox() override;

    bool Init(const FsGuid& identifier) override;
    void Shutdown() override;
    void Update(float seconds) override;
    bool StartSearch(const FcString& address) override;
    void StopSearch() override;
    bool IsSearching() const override { return m_searching; }
    u32 GetSessionCount() const override { return m_sessionCount; }
    // Null, with out untouched, for an index at or past the count.
    FsFoundSession* GetSession(FsFoundSession* out, u32 index) const override;
    bool Connect(const FcNetworkSessionInfo* session, u32 tag, FiNetworkListener* listener) override;
    bool ConnectToSession(u32 index, FiNetworkListener* listener) override;
    void Disconnect() override;
    const FcNetworkSessionInfo* GetHostAddress() const override;
    bool IsConnected() const override { return m_connected; }
    void Send(FcNetworkMessage& message, bool reliable, bool unused) override;
    void SendReliable(FcNetworkMessage& message) override;
    u32 GetMessagesInFlight() const override { return m_channel.GetFramesInFlight(); }
    u32 GetConnectTag() const override;
    bool IsReady() const override { return true; }
    u32 GetLinkValue1() const override;
    u32 GetLinkValue2() const override;
    float GetLinkValue3() const override;
    void SetSendBatching(u32 byteLimit, bool first, bool second) override;
    void GetSendBatching(u32& byteLimit, bool& first, bool& second) const override;
    void FlushBatch() override;
    void SetTimeoutExtra(u32 milliseconds) override;
    u32 GetTimeoutExtra() const override;
    bool WasRefused() const override { return m_refused; }

    bool IsInitialised() const { return m_initialised; }
    bool IsAccepted() const { return m_accepted; }
    u8 GetClientId() const { return m_channel.GetClientId(); }
    bool HasTransport() const { return m_transport != nullptr; }
    // Why the transport could not start (empty when it did).
    const std::string& GetStartError() const { return m_startError; }
    u32 GetFramesTransmitted() const { return m_channel.GetFramesSent(); }
    u32 GetFramesReceived() const { return m_channel.GetFramesReceived(); }
    u32 GetWaitingReliableCount() const { return m_waitingReliable.count; }

private:
    struct sSessionEntry {
        u8 key_id[kSystemLinkKeyIdBytes];
        FsFoundSession session;
    };

    // "Winsock support" and "message buffer": the transport and the queue.
    qsStartupStepList StartupSteps();
    static bool StartTransport(void* owner);
    static void StopTransport(void* owner);
    static bool StartQueue(void* owner);
    static void StopQueue(void* owner);
    static void OnTransportReport(void* device, u32 kind, const void* record);

    void TransmitFrame(const FcNetworkMessage& first, const FcNetworkMessage& second) override;
    void DeleteTransport();
    void ReleaseQueue();
    void HandleFrame(const u8* bytes, u32 size);
    // Whether the frame's first message (the reader is left where it was)
    // is the host's acceptance of this link.
    static bool OpensWithAcceptance(fcNetworkMessageReader& reader);
    void HandleSession(const u8* bytes, u32 size);
    void CheckKeepaliveAndTimeout(u32 now);
    // Until the host accepts this console, its request goes out again at a
    // fixed interval: a lost request or acceptance costs one interval, not
    // the join.
    void ResendRequestIfDue(u32 now);
    // The state of a new connection.
    void BeginConnection(FiNetworkListener* listener);

    bool m_initialised = false;
    bool m_searching = false;
    bool m_connected = false;
    bool m_accepted = false;
    bool m_refused = false;
    FsGuid m_identifier;
    FcNetworkReceiveQueue* m_queue = nullptr;
    // The queue is released after the drain that is reading it.
    bool m_releaseQueueAfterDrain = false;
    fcSystemLinkClientXbox* m_transport = nullptr;
    std::string m_startError;
    float m_reportSeconds = 0.0f;
    u32 m_connectAllowanceMs = 0;
    // When the connection request last went out, while not yet accepted.
    u32 m_requestSentMs = 0;
    u32 m_lastPollMs = 0;
    u32 m_pollGapMs = 0;
    FcSystemLinkChannel m_channel;
    sSessionEntry m_sessions[kSessionTableSize];
    u32 m_sessionCount = 0;
};
