#pragma once

// An in-memory system link for the remote connections' tests: a host device
// and client devices of the module "FNetworkDeviceFake" that hand whole
// messages across when their Update runs, and write down every send.
#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/FiNetworkDeviceServer.h"
#include "core/string/FcUnicodeString.h"

#include <deque>
#include <string>
#include <vector>

class FakeClientDevice;
class FakeHostDevice;

constexpr const char* kFakeDeviceModule = "FNetworkDeviceFake";

// The wire between the fake devices: one per program, emptied by each test.
class FakeNetwork {
public:
    static FakeNetwork& Instance();
    // Forgets everything (no devices are destroyed).
    void Reset();

    // One message as a device was given it to send.
    struct sSent {
        bool to_host = false;
        u32 client = 0;
        u8 id = 0;
        // SendReliable / SendReliableToClient.
        bool reliable_send = false;
        // The plain send's reliable argument.
        bool reliable = false;
        // The host device's extra time-out when it was sent.
        u32 timeout_extra = 0;
        std::vector<u8> bytes;
    };
    std::vector<sSent> sent;

    // What the next device calls answer.
    bool fail_init = false;
    bool fail_host = false;
    bool fail_connect = false;
    // A connection is taken, then refused by the host at the next update
    // (a full session).
    bool refuse_connect = false;

    FakeHostDevice* host = nullptr;
    FakeClientDevice* clients[8] = {};
    FcUnicodeString hosted_name;
    bool host_reserved_zero = false;
    bool joinable = false;
    u32 devices_made = 0;
    u32 devices_destroyed = 0;

    // The link of a console goes at once: the host hears it left, the console
    // that it is lost.
    void Drop(u32 client);
    // Queues a message from a console as if it had sent it (a console that
    // forges its bytes).
    void InjectToHost(u32 client, const std::vector<u8>& bytes);

    // For the devices.
    u32 Join(FakeClientDevice* client);
    void Leave(u32 client);
    void ToHost(u32 client, const u8* bytes, u32 size);
    void ToClient(u32 client, const u8* bytes, u32 size);
    struct sPacket {
        u32 client = 0;
        std::vector<u8> bytes;
    };
    std::deque<sPacket> host_inbox;
    std::deque<std::vector<u8>> client_inbox[8];
};

class FakeClientDevice : public FiNetworkDeviceClient {
    FC_DECLARE_CLASS(FakeClientDevice);

public:
    FakeClientDevice();
    ~FakeClientDevice() override;
    FakeClientDevice(const FakeClientDevice&) = delete;

    bool Init(const FsGuid& identifier) override;
    void Shutdown() override { initialised = false; }
    void Update(float seconds) override;
    bool StartSearch(const FcString&) override { return true; }
    void StopSearch() override {}
    bool IsSearching() const override { return false; }
    u32 GetSessionCount() const override;
    FsFoundSession* GetSession(FsFoundSession* out, u32 index) const override;
    bool Connect(const FcNetworkSessionInfo* session, u32 tag, FiNetworkListener* listener) override;
    bool ConnectToSession(u32 index, FiNetworkListener* listener) override;
    void Disconnect() override;
    const FcNetworkSessionInfo* GetHostAddress() const override { return nullptr; }
    bool IsConnected() const override { return id >= 0; }
    void Send(FcNetworkMessage& message, bool reliable, bool unused) override;
    void SendReliable(FcNetworkMessage& message) override;
    u32 GetMessagesInFlight() const override { return 0; }
    u32 GetConnectTag() const override { return tag; }
    bool IsReady() const override { return true; }
    u32 GetLinkValue1() const override { return 0; }
    u32 GetLinkValue2() const override { return 0; }
    float GetLinkValue3() const override { return 0.0f; }
    void SetSendBatching(u32, bool, bool) override {}
    void GetSendBatching(u32& limit, bool& a, bool& b) const override
    {
        limit = 0;
        a = b = false;
    }
    void FlushBatch() override {}
    void SetTimeoutExtra(u32 milliseconds) override { timeout_extra = milliseconds; }
    u32 GetTimeoutExtra() const override { return timeout_extra; }

    // Told the link is gone (Drop): the next Update delivers it.
    void Lose() { lost = true; }
    bool WasRefused() const override { return refused; }

    bool initialised = false;
    s32 id = -1;
    u32 tag = 0;
    u32 timeout_extra = kDefaultTimeoutExtraMs;
    bool lost = false;
    bool refused = false;
    u32 updates = 0;

private:
    bool Join(FiNetworkListener* listener);
    void Post(FcNetworkMessage& message, bool reliableSend, bool reliable);
};

class FakeHostDevice : public FiNetworkDeviceServer {
    FC_DECLARE_CLASS(FakeHostDevice);

public:
    FakeHostDevice();
    ~FakeHostDevice() override;
    FakeHostDevice(const FakeHostDevice&) = delete;

    bool Init() override;
    void Shutdown() override { initialised = false; }
    void Update(float seconds) override;
    bool Host(const FcUnicodeString& sessionName, FiNetworkListener* listener, bool keepClientIdZero,
              u32 maxClients) override;
    bool SetJoinable(bool joinable) override;
    void StopHosting() override { hosting = false; }
    bool IsHosting() const override { return hosting; }
    void ReservedA() override {}
    void ReservedB(u32) override {}
    void SetAdvertisedInfo(u8, u32, u32) override {}
    void SendToClient(u32 clientId, FcNetworkMessage& message, bool reliable, bool unused) override;
    void SendReliableToClient(u32 clientId, FcNetworkMessage& message) override;
    u32 GetClientMessagesInFlight(u32) const override { return 0; }
    u32 GetClientLinkValue1(u32) const override { return 0; }
    bool IsReady() const override { return true; }
    u32 GetClientLinkValue2(u32) const override { return 0; }
    u32 GetClientLinkValue3(u32) const override { return 0; }
    u32 GetClientLinkValue4(u32) const override { return 0; }
    void SetSendBatching(u32, bool, bool) override {}
    void GetSendBatching(u32& limit, bool& a, bool& b) const override
    {
        limit = 0;
        a = b = false;
    }
    void FlushClientBatch(u32) override {}
    void SetTimeoutExtra(u32 milliseconds) override { timeout_extra = milliseconds; }
    u32 GetTimeoutExtra() const override { return timeout_extra; }
    FcString& GetHostName(FcString& out) const override { return out; }

    bool initialised = false;
    bool hosting = false;
    bool reserve_zero = false;
    FiNetworkListener* listener = nullptr;
    u32 timeout_extra = kDefaultTimeoutExtraMs;
    u32 updates = 0;

private:
    void Post(u32 client, FcNetworkMessage& message, bool reliableSend, bool reliable);
};

// A message as a remote connection writes it: the bytes of m in that
// direction.
struct qsConnectionMessage;
std::vector<u8> MessageBytes(const qsConnectionMessage& m, int direction);
