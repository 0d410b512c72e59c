#pragma once

#include "core/object/ClassRegistration.h"
#include "services/device/TcDeviceHolder.h"

class FcNetworkMessage;
class FcString;
class FcUnicodeString;
class FiNetworkListener;

FcModule* GetNetworkModule();

// The host side of networking: serves the clients of one session. Made by
// module name (CreateNetworkDeviceServer), released with DestroyDevice.
class FiNetworkDeviceServer : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiNetworkDeviceServer);

public:
    // The extra time-out of every host device at start, in milliseconds.
    static constexpr u32 kDefaultTimeoutExtraMs = 2000;

    // Its owner stores its identifier in the device before the call.
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual void Update(float seconds) = 0;
    virtual bool Host(const FcUnicodeString& sessionName, FiNetworkListener* listener, bool keepClientIdZero,
                      u32 maxClients) = 0;
    virtual bool SetJoinable(bool joinable) = 0;
    virtual void StopHosting() = 0;
    virtual bool IsHosting() const = 0;
    virtual void ReservedA() = 0;
    virtual void ReservedB(u32 value) = 0;
    virtual void SetAdvertisedInfo(u8 playerCount, u32 trackIndex, u32 skillBracket) = 0;
    virtual void SendToClient(u32 clientId, FcNetworkMessage& message, bool reliable, bool unused) = 0;
    virtual void SendReliableToClient(u32 clientId, FcNetworkMessage& message) = 0;
    // The client's frames still in flight; 0 for an unknown id.
    virtual u32 GetClientMessagesInFlight(u32 clientId) const = 0;
    virtual u32 GetClientLinkValue1(u32 clientId) const = 0;
    virtual bool IsReady() const = 0;
    virtual u32 GetClientLinkValue2(u32 clientId) const = 0;
    virtual u32 GetClientLinkValue3(u32 clientId) const = 0;
    virtual u32 GetClientLinkValue4(u32 clientId) const = 0;
    virtual void SetSendBatching(u32 byteLimit, bool first, bool second) = 0;
    virtual void GetSendBatching(u32& byteLimit, bool& first, bool& second) const = 0;
    virtual void FlushClientBatch(u32 clientId) = 0;
    // One value shared by every host device.
    virtual void SetTimeoutExtra(u32 milliseconds) = 0;
    virtual u32 GetTimeoutExtra() const = 0;
    virtual FcString& GetHostName(FcString& out) const = 0;

protected:
    FiNetworkDeviceServer() = default;
    FiNetworkDeviceServer(const FiNetworkDeviceServer&) = default;
};

// The host device of the named module ("FNetworkDeviceXbox"), or null;
// released with DestroyDevice and the same name.
inline FiNetworkDeviceServer* CreateNetworkDeviceServer(const char* moduleName)
{
    return CreateDevice<FiNetworkDeviceServer>(moduleName);
}
