#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcUnicodeString.h"
#include "services/network/FiNetworkDeviceServer.h"
#include "services/network/FsGuid.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/systemlink/SystemLinkProtocol.h"

#include <string>

class FcNetworkReceiveQueue;
class fcSystemLinkHostXbox;
struct fsClientLinkXbox;

FcModule* GetNetworkDeviceModule();

// The host side of a system-link session: hosts the session through its
// transport, gives every console that joins a client id, keeps one link per
// client with the reliability scheme's state, hands every received message
// to its listener together with the sender's client id, and sends messages
// to single clients, reliably or not.
//
// At most eight consoles take part: the host and seven clients.
class fcNetworkDeviceServerXbox : public FiNetworkDeviceServer {
    FC_DECLARE_CLASS(fcNetworkDeviceServerXbox);

public:
    static constexpr u32 kMaxClients = kSystemLinkHostSlots;
    static constexpr u32 kQueueBytesPerClient = 4096;
    static constexpr u32 kNoSlot = 0xFFFFFFFFu;
    static constexpr u8 kNoClient = 0xFF;

    fcNetworkDeviceServerXbox();
    fcNetworkDeviceServerXbox(const fcNetworkDeviceServerXbox&) = delete;
    fcNetworkDeviceServerXbox& operator=(const fcNetworkDeviceServerXbox&) = delete;
    ~fcNetworkDeviceServerXbox() override;

    bool Init() override;
    void Shutdown() override;
    void Update(float seconds) override;
    // maxClients is at most 8 (the host's own client among them); false
    // when the transport cannot start.
    bool Host(const FcUnicodeString& sessionName, FiNetworkListener* listener, bool keepClientIdZero,
              u32 maxClients) override;
    bool SetJoinable(bool joinable) override;
    void StopHosting() override;
    bool IsHosting() const override { return m_hosting; }
    void ReservedA() override {}
    void ReservedB(u32 value) override {}
    void SetAdvertisedInfo(u8 playerCount, u32 trackIndex, u32 skillBracket) override;
    void SendToClient(u32 clientId, FcNetworkMessage& message, bool reliable, bool unused) override;
    void SendReliableToClient(u32 clientId, FcNetworkMessage& message) override;
    u32 GetClientMessagesInFlight(u32 clientId) const override;
    u32 GetClientLinkValue1(u32 clientId) const override;
    bool IsReady() const override { return true; }
    u32 GetClientLinkValue2(u32 clientId) const override;
    u32 GetClientLinkValue3(u32 clientId) const override;
    u32 GetClientLinkValue4(u32 clientId) const override;
    void SetSendBatching(u32 byteLimit, bool first, bool second) override;
    void GetSendBatching(u32& byteLimit, bool& first, bool& second) const override;
    void FlushClientBatch(u32 clientId) override;
    void SetTimeoutExtra(u32 milliseconds) override;
    u32 GetTimeoutExtra() const override;
    FcString& GetHostName(FcString& out) const override;

    // An online session's key for the transport's discovery replies (its
    // owner registers it).
    void SetSessionKey(const u8* key, const u8* keyId);
    // Kept for its owner; nothing reads it.
    void SetIdentifier(const FsGuid& identifier) { m_identifier = identifier; }

    bool IsInitialised() const { return m_initialised; }
    // Why the transport could not start (empty when it did).
    const std::string& GetStartError() const;
    // The client ids of the joined consoles, in the order they joined.
    const FcArray<u8>& GetConnectedClients() const { return m_connected; }
    // The transport slot of a client id, kNoSlot for none.
    u32 GetClientSlot(u32 clientId) const;
    // Frame counts of a client's link; 0 for an unknown id.
    u32 GetClientFramesSent(u32 clientId) const;
    u32 GetClientFramesReceived(u32 clientId) const;
    u32 GetClientPendingCount(u32 clientId) const;
    // Engine milliseconds of the last frame from a client; 0 for an unknown id.
    u32 GetClientLastReceiveTime(u32 clientId) const;
    const fcSystemLinkHostXbox* GetTransport() const { return m_transport; }

private:
    static void OnTransportReport(void* context, u32 kind, u32 slot, const u8* bytes, u32 size);
    fsClientLinkXbox* LinkOf(u32 clientId) const;
    void HandleFrame(u32 slot, const u8* bytes, u32 size);
    void AcceptConsole(u32 slot);
    void DisconnectSlot(u32 slot);
    void TellListener(u8 clientId, u8 event);
    void DestroyLinks();
    void ReleaseQueue();

    FsGuid m_identifier;
    u32 m_batchLimit = 0;
    bool m_batchFlags[2] = {false, false};
    FiNetworkListener* m_listener = nullptr;
    bool m_initialised = false;
    u32 m_maxClients = 0;
    FcUnicodeString m_sessionName;
    // Transport slot to client id, and back.
    u8 m_slotToId[kSystemLinkHostSlots];
    u32 m_idToSlot[kMaxClients];
    bool m_idInUse[256] = {};
    FcNetworkMessage m_scratch;
    fcSystemLinkHostXbox* m_transport = nullptr;
    bool m_hosting = false;
    FcArray<u8> m_connected;
    // By client id, below the maximum of clients; owned.
    fsClientLinkXbox* m_links[kMaxClients] = {};
    float m_reportSeconds = 0.0f;
    u32 m_lastPollMs = 0;
    FcNetworkReceiveQueue* m_queue = nullptr;
    bool m_releaseQueueAfterDrain = false;
};
