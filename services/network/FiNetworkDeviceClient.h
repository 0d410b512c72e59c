#pragma once

#include "core/containers/FcList.h"
#include "core/object/ClassRegistration.h"
#include "services/device/TcDeviceHolder.h"
#include "services/network/FcNetworkMessage.h"

class FcNetworkSessionInfo;
class FcString;
class FiNetworkListener;
struct FsFoundSession;
struct FsGuid;

// "FNetwork": the module of the network device interfaces.
FcModule* GetNetworkModule();

// A reliable message waiting for the peer's acknowledgement.
struct FsReliableMessageRecord {
    u8 sequence = 0;
    // Engine milliseconds when it was queued or last sent.
    u32 time_ms = 0;
    // The device's own copy.
    FcNetworkMessage message;
    u8 resend_count = 0;
};

// The client side of networking: finds the sessions that hosts advertise,
// joins one and exchanges messages with its host. Implementations are made
// by module name (CreateNetworkDeviceClient) and released with
// DestroyDevice. The state every implementation shares lives here.
class FiNetworkDeviceClient : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiNetworkDeviceClient);

public:
    // The extra time-out of every client device at start, in milliseconds.
    static constexpr u32 kDefaultTimeoutExtraMs = 2000;

    virtual bool Init(const FsGuid& identifier) = 0;
    virtual void Shutdown() = 0;
    virtual void Update(float seconds) = 0;
    // The address text has no effect on a local-network search.
    virtual bool StartSearch(const FcString& address) = 0;
    virtual void StopSearch() = 0;
    virtual bool IsSearching() const = 0;
    virtual u32 GetSessionCount() const = 0;
    // Fills out with found session index (below GetSessionCount) and
    // returns it.
    virtual FsFoundSession* GetSession(FsFoundSession* out, u32 index) const = 0;
    virtual bool Connect(const FcNetworkSessionInfo* session, u32 tag, FiNetworkListener* listener) = 0;
    virtual bool ConnectToSession(u32 index, FiNetworkListener* listener) = 0;
    virtual void Disconnect() = 0;
    virtual const FcNetworkSessionInfo* GetHostAddress() const = 0;
    virtual bool IsConnected() const = 0;
    virtual void Send(FcNetworkMessage& message, bool reliable, bool unused) = 0;
    virtual void SendReliable(FcNetworkMessage& message) = 0;
    virtual u32 GetMessagesInFlight() const = 0;
    virtual u32 GetConnectTag() const = 0;
    virtual bool IsReady() const = 0;
    virtual u32 GetLinkValue1() const = 0;
    virtual u32 GetLinkValue2() const = 0;
    virtual float GetLinkValue3() const = 0;
    virtual void SetSendBatching(u32 byteLimit, bool first, bool second) = 0;
    virtual void GetSendBatching(u32& byteLimit, bool& first, bool& second) const = 0;
    virtual void FlushBatch() = 0;
    // One value shared by every client device.
    virtual void SetTimeoutExtra(u32 milliseconds) = 0;
    virtual u32 GetTimeoutExtra() const = 0;
    // Whether the host refused the last connection (its session is full or
    // no longer joinable): the connection is over, not lost.
    virtual bool WasRefused() const { return false; }

protected:
    FiNetworkDeviceClient() = default;
    FiNetworkDeviceClient(const FiNetworkDeviceClient&) = delete;

    // Receiver of the current connection; not owned.
    FiNetworkListener* m_listener = nullptr;
    // Bytes; 0 (the start) turns batching off.
    u32 m_batchLimit = 0;
    // Kept and reported only.
    bool m_batchFlags[2] = {false, false};
    // The sequence of the newest reliable message (the first is 1).
    u8 m_nextSequence = 0;
    // The sequence of the reliable frame transmitted last.
    u8 m_sequenceOnWire = 0;
    // The sequence of the last reliable frame received; every frame carries
    // it as its acknowledgement.
    u8 m_lastReceivedSequence = 0;
    // Oldest first.
    FcList<FsReliableMessageRecord> m_waitingReliable;
};

// The client device of the named module ("FNetworkDeviceXbox"), or null;
// released with DestroyDevice and the same name.
inline FiNetworkDeviceClient* CreateNetworkDeviceClient(const char* moduleName)
{
    return CreateDevice<FiNetworkDeviceClient>(moduleName);
}
