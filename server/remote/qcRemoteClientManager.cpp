/*
 * Runs the host's side of a session: it creates the network device, keeps one connection object
 * per joined console and passes the consoles' requests to the race server. The device calls back
 * into OnNetworkMessage or OnClientMessage, which read into m_in; Take then either queues a copy
 * while a track loads or sends it on through Dispatch. Dispatch handles joining and leaving itself
 * and delivers the rest under the sender's index. The queue is emptied before anything newer is
 * dispatched, so arrival order is kept. The device is also recorded in the shared network devices
 * entry, which StartHosting and StopHosting keep in step with m_device.
 */
#include "server/remote/qcRemoteClientManager.h"

#include "server/race/qcServer.h"
#include "server/remote/qcRemoteClientConnection.h"
#include "services/network/FiNetworkDeviceServer.h"
#include "services/network/device/fcNetworkDeviceServerXbox.h"
#include "services/network/fcNetworkMessageReader.h"

#include <utility>

FC_DEFINE_CLASS(qcRemoteClientManager, FiObject, GetGameModule) {}

namespace {

using M = qsConnectionMessage;

// Whether the request names the asking console itself (so that the sender's
// index takes the place of what it claims).
bool NamesAskingConsole(u8 id)
{
    switch (static_cast<qeServerMessage>(id)) {
    case qeServerMessage::SendVoiceData:
    case qeServerMessage::ConnectClient:
    case qeServerMessage::AddPlayer:
    case qeServerMessage::TrackLoaded:
    case qeServerMessage::ReadyToStart:
    case qeServerMessage::LeaveRace:
    case qeServerMessage::SendVoiceMute:
    case qeServerMessage::SendCommunicatorState:
    case qeServerMessage::EndRace:
        return true;
    default:
        return false;
    }
}

}  // namespace

qcRemoteClientManager::~qcRemoteClientManager()
{
    // Also the connections that were added without a device.
    StopHosting();
}

// Expects that an earlier session was ended with StopHosting, because m_device is overwritten and
// the connection table is set to null without destroying what it held. m_hosting becomes true only
// after every step has succeeded.
bool qcRemoteClientManager::StartHosting(const FcUnicodeString& sessionName, bool reserveIdZero, bool joinable)
{
    m_hosting = false;
    m_startError.clear();
    qsNetworkDevices& devices = GetNetworkDevices();
    m_device = CreateNetworkDeviceServer(device_module);
    devices.host = m_device;
    // The module is stored beside the device because DestroyDevice needs the one that made it, and
    // device_module is public and may change in the meantime.
    devices.host_module = m_device != nullptr ? device_module : nullptr;
    if (m_device == nullptr) {
        m_startError = "no network device";
        return false;
    }
    // The console's host device keeps the identity that the joining side
    // gives its device (the interface takes none).
    if (auto* console = CastObject<fcNetworkDeviceServerXbox>(m_device)) {
        console->SetIdentifier(GetNetworkIdentifier());
    }
    if (!m_device->Init()) {
        m_startError = "the network device could not be made ready";
        DestroyDevice(devices.host, devices.host_module);
        devices.host_module = nullptr;
        m_device = nullptr;
        return false;
    }
    if (!m_device->Host(sessionName, this, reserveIdZero, kMaxConnections)) {
        const auto* console = CastObject<fcNetworkDeviceServerXbox>(m_device);
        // The device's own reason has to be copied before the device is destroyed below; the
        // general text serves when it gives none.
        m_startError = console != nullptr && !console->GetStartError().empty() ? console->GetStartError()
                                                                               : "the network device refused to host";
        m_device->Shutdown();
        DestroyDevice(devices.host, devices.host_module);
        devices.host_module = nullptr;
        m_device = nullptr;
        return false;
    }
    for (qcRemoteClientConnection*& connection : m_connections) {
        connection = nullptr;
    }
    m_deferred.clear();
    m_hosting = true;
    // Opened to joining only now that the table and the queue are empty, so the first console
    // meets a clean state.
    m_device->SetJoinable(joinable);
    return true;
}

// Connections go before the device, since they hold a borrowed pointer to it. A second call finds
// only null entries and no device, so the destructor can call this after an explicit stop.
void qcRemoteClientManager::StopHosting()
{
    for (u32 i = 0; i < kMaxConnections; ++i) {
        qcRemoteClientConnection* connection = m_connections[i];
        if (connection == nullptr) {
            continue;
        }
        // The race server must not keep a connection that goes.
        if (m_server != nullptr && m_server->GetConnection(i) == connection) {
            qcServer::ScopedRequestSource source(*m_server, static_cast<u8>(i));
            m_server->RemoveConnection(static_cast<u8>(i));
        }
        m_connections[i] = nullptr;
        connection->Destroy();
    }
    // Requests kept from this session must not run against the consoles of the next one.
    m_deferred.clear();
    qsNetworkDevices& devices = GetNetworkDevices();
    if (m_device != nullptr) {
        if (m_device->IsHosting()) {
            m_device->StopHosting();
        }
        m_device->Shutdown();
        // When the shared entry names another device, that entry is left alone and only this
        // manager's device is destroyed.
        if (devices.host == m_device) {
            DestroyDevice(devices.host, devices.host_module);
            devices.host_module = nullptr;
        } else {
            DestroyDevice(m_device, device_module);
        }
        m_device = nullptr;
    }
    m_hosting = false;
}

void qcRemoteClientManager::Update(float seconds)
{
    // Kept messages go first because the device's Update may deliver newer ones. During a load
    // only the queue waits; the device is still updated.
    if (!IsServerLoading()) {
        DispatchDeferred();
    }
    if (m_device != nullptr) {
        m_device->Update(seconds);
    }
}

void qcRemoteClientManager::AddClient(u8 connection)
{
    // A repeated join for an index in use changes nothing, so the existing connection and its
    // state survive.
    if (connection >= kMaxConnections || m_connections[connection] != nullptr) {
        return;
    }
    qcRemoteClientConnection* made = qcRemoteClientConnection::Create();
    if (made == nullptr) {
        return;
    }
    made->Attach(connection, m_device);
    m_connections[connection] = made;
    if (m_device != nullptr) {
        m_device->SetTimeoutExtra(kTimeoutExtraMs);
    }
}

void qcRemoteClientManager::RemoveClient(u8 connection)
{
    if (connection >= kMaxConnections || m_connections[connection] == nullptr) {
        return;
    }
    // The race server lets go first; destroying the connection before that would leave it with a
    // dangling pointer.
    if (m_server != nullptr) {
        m_server->RemoveConnection(connection);
    }
    qcRemoteClientConnection* gone = m_connections[connection];
    m_connections[connection] = nullptr;
    gone->Destroy();
}

bool qcRemoteClientManager::IsServerLoading() const
{
    return m_server != nullptr && m_server->IsLoadingTrack();
}

void qcRemoteClientManager::OnNetworkMessage(u8 id, fcNetworkMessageReader& reader)
{
    // Only the device's own events carry their console in the body.
    if ((id == M::kConsoleJoined || id == M::kConsoleLeft) && m_in.Read(M::kToServer, id, reader) == M::kRead) {
        // There is no separate sender here, so the index in the event stands in for it. It is not
        // range-checked at this point, but AddClient and RemoveClient refuse 8 and above.
        Take(m_in.connection);
    }
}

void qcRemoteClientManager::OnClientMessage(u8 clientId, u8 id, fcNetworkMessageReader& reader)
{
    // The body is read in any case: the device reads the next message
    // behind it.
    if (m_in.Read(M::kToServer, id, reader) != M::kRead || clientId >= kMaxConnections) {
        return;
    }
    // A device's event is about the console it names; one that names another
    // console cannot be the device's own.
    if ((id == M::kConsoleJoined || id == M::kConsoleLeft) && m_in.connection != clientId) {
        return;
    }
    Take(clientId);
}

// Joins and leaves wait in the queue like requests do. If a console joins, asks for something and
// leaves during a load, the three are replayed in that order.
void qcRemoteClientManager::Take(u8 sender)
{
    if (IsServerLoading()) {
        sDeferred kept;
        kept.sender = sender;
        // A copy is needed because the next message is read into the same m_in.
        kept.message = m_in;
        m_deferred.push_back(std::move(kept));
        return;
    }
    DispatchDeferred();
    Dispatch(sender, m_in);
}

void qcRemoteClientManager::DispatchDeferred()
{
    while (!m_deferred.empty()) {
        // The entry is taken off the queue before it is dispatched, so a message queued while it
        // is being handled cannot disturb it, and the loop picks that one up afterwards.
        sDeferred next = std::move(m_deferred.front());
        m_deferred.pop_front();
        Dispatch(next.sender, next.message);
    }
}

void qcRemoteClientManager::Dispatch(u8 sender, qsConnectionMessage& message)
{
    switch (message.id) {
    // Handled before the test for a race server, so the connection table follows the consoles even
    // when none is set.
    case M::kConsoleJoined:
        AddClient(message.connection);
        return;
    case M::kConsoleLeft:
        RemoveClient(message.connection);
        return;
    default:
        break;
    }
    if (m_server == nullptr) {
        return;
    }
    if (NamesAskingConsole(message.id)) {
        // If console 3 sends AddPlayer with connection 5 in it, the race server gets 3.
        message.connection = sender;
    }
    // The index is in range here: OnClientMessage has refused 8 and above, and events from
    // OnNetworkMessage have already returned from the switch.
    qcRemoteClientConnection* client = m_connections[sender];
    // A request from a console that has no connection (it never joined, or
    // has left) is not served.
    if (client == nullptr) {
        return;
    }
    // Has to stay alive across DeliverTo, so that the race server attributes what it does in that
    // call to this console.
    qcServer::ScopedRequestSource source(*m_server, sender);
    message.DeliverTo(*m_server, client);
}
