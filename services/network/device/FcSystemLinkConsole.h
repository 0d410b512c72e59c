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

    // One waiting discovery datagram to handler(bytes, size, from), when one
    // waits; answers whether one was taken (a datagram too long for the
    // buffer is taken and dropped).
    template <typename Handler>
    bool ReceiveDiscovery(Handler&& handler)
    {
        platform::DatagramSocket* socket = m_sockets.Discovery();
        if (socket == nullptr) {
            return false;
        }
        std::size_t size = 0;
        platform::NetEndpoint from;
        const auto received = socket->ReceiveFrom(m_discoveryBuffer, sizeof(m_discoveryBuffer), size, from);
        if (received == platform::DatagramSocket::Receive::Datagram) {
            handler(static_cast<const u8*>(m_discoveryBuffer), static_cast<u32>(size), from);
        }
        return received == platform::DatagramSocket::Receive::Datagram ||
               received == platform::DatagramSocket::Receive::Skipped;
    }

    // Every waiting data-port datagram, one after the other, to
    // handler(bytes, size, from) while it answers true.
    template <typename Handler>
    void ReceiveData(Handler&& handler)
    {
        platform::DatagramSocket* socket = m_sockets.Data();
        for (bool more = socket != nullptr; more;) {
            std::size_t size = 0;
            platform::NetEndpoint from;
            const auto received = socket->ReceiveFrom(m_dataBuffer, sizeof(m_dataBuffer), size, from);
            more = received == platform::DatagramSocket::Receive::Datagram ||
                   received == platform::DatagramSocket::Receive::Skipped;
            if (received == platform::DatagramSocket::Receive::Datagram) {
                more = handler(static_cast<const u8*>(m_dataBuffer), static_cast<u32>(size), from);
            }
        }
    }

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
    // A discovery datagram is at most this long.
    u8 m_discoveryBuffer[1304];
    u8 m_dataBuffer[kSystemLinkMaxDatagram];
};
