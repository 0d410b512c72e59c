#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcUnicodeString.h"
#include "server/remote/qsConnectionMessage.h"
#include "server/remote/qsNetworkDevices.h"
#include "services/network/FiNetworkListener.h"

#include <deque>
#include <string>

class FiNetworkDeviceServer;
class qcRemoteClientConnection;
class qcServer;

// The host's side of a networked race: it owns the host device and a remote
// client connection per joined console, and hands every request that a
// console sends to the race server as that console's own.
//
// The device names the console behind every message; that index, never one
// that the message claims, is the asker: the request runs inside the race
// server's ScopedRequestSource for it, and the connection index that a
// request carries is replaced by it. While the race server reads a track
// file (its progress callback services the device so that no link times
// out), what arrives is kept and passed on once the load is over.
class qcRemoteClientManager : public FiObject, public FiNetworkListener {
    FC_DECLARE_CLASS(qcRemoteClientManager);

public:
    static constexpr u32 kMaxConnections = 8;
    // The host device's extra time-out from a console's joining.
    static constexpr u32 kTimeoutExtraMs = 2000;

    qcRemoteClientManager() = default;
    qcRemoteClientManager(const qcRemoteClientManager&) = delete;
    qcRemoteClientManager& operator=(const qcRemoteClientManager&) = delete;
    // Stops hosting, and destroys every connection.
    ~qcRemoteClientManager() override;

    // The module whose host device StartHosting makes (tests name a module
    // of their own).
    const char* device_module = kNetworkDeviceModule;

    // The race server; not owned.
    void SetServer(qcServer* server) { m_server = server; }
    qcServer* GetServer() const { return m_server; }

    // Makes the host device and hosts the session; with reserveIdZero the
    // first console gets index 1 (index 0 is the host's own client). False,
    // with no device left, when any step fails.
    bool StartHosting(const FcUnicodeString& sessionName, bool reserveIdZero, bool joinable);
    // Why the last StartHosting failed, as far as the device said.
    const std::string& GetStartError() const { return m_startError; }
    // Destroys every connection (the race server lets go of each first),
    // then stops and releases the device.
    void StopHosting();
    // Once a frame, after the race server's update: what was kept during a
    // track load, then the device's own Update (which delivers what arrived).
    void Update(float seconds);

    // A console joined: its connection, unless the index is in use.
    void AddClient(u8 connection);
    // A console left: the race server drops it, then its connection goes.
    void RemoveClient(u8 connection);

    bool IsHosting() const { return m_hosting; }
    FiNetworkDeviceServer* GetDevice() const { return m_device; }
    qcRemoteClientConnection* GetConnection(u32 index) const
    {
        return index < kMaxConnections ? m_connections[index] : nullptr;
    }
    // Messages kept during a track load, not yet passed on.
    u32 GetDeferredCount() const { return static_cast<u32>(m_deferred.size()); }

    // FiNetworkListener. Without the sender's index only the device's own
    // events are taken: a request must name its console.
    void OnNetworkMessage(u8 id, fcNetworkMessageReader& reader) override;
    void OnClientMessage(u8 clientId, u8 id, fcNetworkMessageReader& reader) override;

private:
    struct sDeferred {
        u8 sender = 0;
        qsConnectionMessage message;
    };

    // m_in, just read from the sender's console: kept during a track load,
    // else passed on (after what was kept).
    void Take(u8 sender);
    // Acts on a message read from the sender's console.
    void Dispatch(u8 sender, qsConnectionMessage& message);
    void DispatchDeferred();
    bool IsServerLoading() const;

    bool m_hosting = false;
    FiNetworkDeviceServer* m_device = nullptr;
    qcServer* m_server = nullptr;
    qcRemoteClientConnection* m_connections[kMaxConnections] = {};
    // The message being read.
    qsConnectionMessage m_in;
    std::deque<sDeferred> m_deferred;
    std::string m_startError;
};
