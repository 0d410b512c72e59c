#pragma once

#include "core/CoreTypes.h"
#include "platform/net/NetAddressRecord.h"
#include "platform/net/NetConsoleSockets.h"
#include "services/network/systemlink/SystemLinkProtocol.h"

#include <string>

// This console's presence in a system-link game, as both transports start
// it: the network settings, the console's address record, its own session
// key (made and registered at start) and its two sockets.
class FcSystemLinkConsole {
public:
    FcSystemLinkConsole() = default;
    FcSystemLinkConsole(const FcSystemLinkConsole&) = delete;
    FcSystemLinkConsole& operator=(const FcSystemLinkConsole&) = delete;
    ~FcSystemLinkConsole() { Stop(); }

    // Reads the settings, asks for the console's address, makes and
    // registers a key, opens the sockets. False (with the reason kept, and
    // nothing left started) when any of it fails. A started console is
    // stopped first.
    bool Start();
    // Closes the sockets and unregisters the key, when it is a system-link
    // key this console registered.
    void Stop();
    bool IsStarted() const { return m_started; }
    // Why the last Start failed.
    const std::string& GetStartError() const { return m_startError; }

    platform::NetConsoleSockets& Sockets() { return m_sockets; }
    const platform::NetSettings& Settings() const { return m_sockets.Settings(); }

    const u8* GetKeyId() const { return m_keyId; }
    const u8* GetKey() const { return m_key; }
    const u8* GetAddressRecord() const { return m_address.data(); }
    // The console's own network address.
    u32 GetAddress() const { return m_ownAddress; }

    // Takes a key made elsewhere (an online session's): the console's own
    // system-link key is unregistered, the new one is kept as it is, not
    // registered (its owner registers it).
    void ReplaceKey(const u8* key, const u8* keyId);

private:
    void UnregisterOwnKey();

    platform::NetConsoleSockets m_sockets;
    platform::NetAddressRecord::Bytes m_address{};
    u32 m_ownAddress = 0;
    u8 m_keyId[kSystemLinkKeyIdBytes] = {};
    u8 m_key[kSystemLinkKeyBytes] = {};
    bool m_keyRegistered = false;
    bool m_started = false;
    std::string m_startError;
};
