/*
 * Turns race-server calls into messages for a remote host, and the host's messages into calls on
 * the local client session. A request fills the shared record m_out and leaves through Send; a
 * reply arrives inside the device's Update, which Poll calls, and OnNetworkMessage decodes it into
 * m_in. StartNetwork has to succeed first, because Poll and Send return at once without a device.
 * Poll also drives connecting: it tries until m_connected or m_gaveUp is set or the target name is
 * empty. StopNetwork clears those flags along with the target, so a later StartNetwork begins
 * afresh.
 */
#include "server/remote/qcRemoteServerConnection.h"

#include "core/object/FcModuleRegistry.h"
#include "platform/kernel/CycleSource.h"
#include "server/remote/qiJoiningClient.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/fcNetworkMessageReader.h"

#include <cstdio>
#include <limits>

FC_DEFINE_CLASS(qcRemoteServerConnection, qiServerConnection, GetGameModule)
{
    FC_FIELD(throttle_rate);
    FC_FIELD(mean_bandwidth);
}

namespace {

using M = qsConnectionMessage;

// size / dt truncated, held within 32 bits; nothing for a frame without time.
u32 BytesPerSecond(u32 size, float dt)
{
    // Written as a negated comparison so that a NaN dt ends here too, along with zero and negative
    // ones.
    if (!(dt > 0.0f)) {
        return 0;
    }
    const double rate = static_cast<double>(size) / static_cast<double>(dt);
    // The range test has to come before the cast, since converting a double too large for u32 is
    // undefined. For 300 bytes over 0.5 s the result is 600.
    return rate >= static_cast<double>(std::numeric_limits<u32>::max()) ? std::numeric_limits<u32>::max()
                                                                        : static_cast<u32>(rate);
}

}  // namespace

qcRemoteServerConnection::qcRemoteServerConnection()
{
    // Room for all eight entries is reserved here. SendInputs never copies more than that, so it
    // allocates only if this reservation failed.
    m_out.inputs.SetCapacity(kLatches);
    FcModuleRegistry::Instance()->AddLiveObject(this);
}

qcRemoteServerConnection::~qcRemoteServerConnection()
{
    // The device was given this object as its listener when connecting, so it has to go before the
    // members do.
    if (m_device != nullptr) {
        StopNetwork();
    }
    FcModuleRegistry::Instance()->RemoveLiveObject(this);
}

// Keeps the new device twice, in m_device and in the shared devices record, the latter with the
// module name that DestroyDevice needs later. A device already held must be released with
// StopNetwork first, because m_device is simply overwritten.
bool qcRemoteServerConnection::StartNetwork()
{
    m_started = false;
    qsNetworkDevices& devices = GetNetworkDevices();
    m_device = CreateNetworkDeviceClient(device_module);
    devices.client = m_device;
    devices.client_module = m_device != nullptr ? device_module : nullptr;
    if (m_device == nullptr) {
        return false;
    }
    if (m_device->Init(GetNetworkIdentifier())) {
        m_started = true;
        m_device->SetTimeoutExtra(kTimeoutExtraMs);
    } else {
        // A device whose Init failed is destroyed without Disconnect or Shutdown. The separate
        // copy in m_device is cleared as well, or Poll and Send would use a destroyed device.
        DestroyDevice(devices.client, devices.client_module);
        devices.client_module = nullptr;
        m_device = nullptr;
    }
    return m_started;
}

void qcRemoteServerConnection::StopNetwork()
{
    qsNetworkDevices& devices = GetNetworkDevices();
    if (m_device != nullptr) {
        if (m_device->IsConnected()) {
            m_device->Disconnect();
        }
        m_device->Shutdown();
        // The shared record may by now hold a different client device. In that case only this
        // object's own device is destroyed and the record keeps what it has.
        if (devices.client == m_device) {
            DestroyDevice(devices.client, devices.client_module);
            devices.client_module = nullptr;
        } else {
            DestroyDevice(m_device, device_module);
        }
        m_device = nullptr;
    }
    // The state is reset even when there was no device. A leftover m_gaveUp or m_connected would
    // make Poll return before its first attempt on the next session.
    m_connected = false;
    m_target.kind = qsSessionTarget::kJoinByAddress;
    m_target.name = FcUnicodeString::GetEmpty();
    m_target.session = nullptr;
    m_gaveUp = false;
    m_refused = false;
    m_lost = false;
    m_started = false;
    m_connectTime = 0.0f;
}

void qcRemoteServerConnection::Poll(const FsFrameTime& frame)
{
    if (m_device == nullptr) {
        return;
    }
    // Update can call OnNetworkMessage before it returns, so the device pointer and the flags
    // tested below may have changed during this call.
    m_device->Update(frame.dt);
    // The device's Update may have delivered a loss that stopped the network.
    if (m_device == nullptr) {
        return;
    }
    // A loss the host itself announced leaves the device connected: it is
    // closed here, outside the device's delivery, so that the host hears
    // the console go and sends nothing more.
    if (m_lost && m_device->IsConnected()) {
        m_device->Disconnect();
        return;
    }
    // m_connected records that a connect call succeeded, while IsConnected is the device's present
    // state. The two differ once the link has closed, and WasRefused then tells a refusal from
    // other endings.
    if (m_connected && !m_device->IsConnected() && m_device->WasRefused()) {
        // Refused, not lost: asking again would only be refused again.
        m_connected = false;
        m_refused = true;
        m_gaveUp = true;
        m_target.name = FcUnicodeString::GetEmpty();
        return;
    }
    // An empty target name means that nothing is to be joined, or that an earlier connect call
    // failed and cleared it.
    if (m_connected || m_gaveUp || m_target.name.IsEmpty()) {
        return;
    }
    // Time counts only in frames that are still trying, and only StopNetwork sets it back to zero.
    // Reaching exactly 30 seconds still allows an attempt; anything above gives up and sends the
    // session to the front end.
    m_connectTime += frame.dt;
    if (m_connectTime > kConnectLimit) {
        m_gaveUp = true;
        if (m_client != nullptr) {
            m_client->ResetToFrontEnd();
        }
        return;
    }
    platform::SleepMs(kConnectSleepMs);
    TryToConnect();
}

// A target by address gets one Connect call with its own session and tag. Any other kind is looked
// up by name among the sessions the device has found. Finding no match changes nothing, so Poll
// searches again next frame until the time limit; a connect call that fails clears the name, which
// ends the attempts.
void qcRemoteServerConnection::TryToConnect()
{
    if (m_target.kind == qsSessionTarget::kJoinByAddress) {
        const u32 tag = m_target.ConnectTag();
        SetConnectionEstablished(false);
        // Cleared before connecting, because OnNetworkMessage drops everything the link brings
        // while m_lost is set.
        m_lost = false;
        m_connected = m_device->Connect(m_target.session, tag, this);
        if (!m_connected) {
            m_target.name = FcUnicodeString::GetEmpty();
        }
        return;
    }
    const u32 sessions = m_device->GetSessionCount();
    for (u32 i = 0; i < sessions && !m_connected; ++i) {
        FsFoundSession found;
        m_device->GetSession(&found, i);
        // The name is the terminated wide text at the start of the record.
        u32 length = 0;
        // The bound covers a name that fills all its units and so has no terminator.
        while (length < FsFoundSession::kNameUnits && found.name[length] != 0) {
            length += 1;
        }
        // Lengths are compared first, so "Race" does not match "Race 2" and the loop below never
        // reads past the target's name. The comparison is exact, including case.
        bool same = length == m_target.name.GetLength();
        for (u32 k = 0; same && k < length; ++k) {
            same = found.name[k] == m_target.name.GetChars()[k];
        }
        if (!same) {
            continue;
        }
        SetConnectionEstablished(false);
        m_lost = false;
        // The device is addressed by the session's index, so this call must use the same i that
        // GetSession was given. Success sets m_connected, which also ends the loop.
        m_connected = m_device->ConnectToSession(i, this);
        if (!m_connected) {
            m_target.name = FcUnicodeString::GetEmpty();
            return;
        }
    }
}

FcList<FsFoundSession>* qcRemoteServerConnection::GetFoundSessions() const
{
    if (m_device == nullptr) {
        return nullptr;
    }
    // The non-throwing form turns a lack of memory into a null result. A device that has found
    // nothing gives an empty list instead, so callers can tell the two apart.
    auto* list = new (std::nothrow) FcList<FsFoundSession>();
    if (list == nullptr) {
        return nullptr;
    }
    const u32 sessions = m_device->GetSessionCount();
    for (u32 i = 0; i < sessions; ++i) {
        FsFoundSession found;
        m_device->GetSession(&found, i);
        list->Insert(found);
    }
    return list;
}

// Encodes m_out into m_message and lets the message id choose the reliable or the plain path. A
// record that cannot be written is dropped without notice to the caller. m_out is reused, so
// callers must set every member their message needs; the others keep values from earlier requests.
void qcRemoteServerConnection::Send()
{
    if (m_device == nullptr || !m_out.Write(M::kToServer, m_message) || m_message.Failed()) {
        return;
    }
    if (m_out.GetSendPath(M::kToServer) == M::kReliableSend) {
        m_device->SendReliable(m_message);
    } else {
        m_device->Send(m_message, false, true);
    }
}

void qcRemoteServerConnection::SendConnection(qeServerMessage id, u8 connection)
{
    m_out.id = static_cast<u8>(id);
    m_out.connection = connection;
    Send();
}

void qcRemoteServerConnection::SendPlayer(qeServerMessage id, u8 player)
{
    m_out.id = static_cast<u8>(id);
    m_out.player = player;
    Send();
}

// The client pointer has no meaning on another machine, so only the connection number travels.
void qcRemoteServerConnection::ConnectClient(u8 connection, qiClientConnection*)
{
    SendConnection(qeServerMessage::ConnectClient, connection);
}

void qcRemoteServerConnection::AddPlayer(u8 connection, u8 localPlayer, u32 controllerPort, const qsPlayerInfo& info)
{
    m_out.id = static_cast<u8>(qeServerMessage::AddPlayer);
    m_out.connection = connection;
    m_out.local_player = localPlayer;
    m_out.controller_port = controllerPort;
    m_out.info = info;
    Send();
}

void qcRemoteServerConnection::RemovePlayer(u8 player)
{
    SendPlayer(qeServerMessage::RemovePlayer, player);
}

void qcRemoteServerConnection::SetPlayerInfo(u8 player, const qsPlayerInfo& info)
{
    m_out.id = static_cast<u8>(qeServerMessage::SetPlayerInfo);
    m_out.player = player;
    m_out.info = info;
    Send();
}

void qcRemoteServerConnection::SetPlayerState(u8 player, s32 state)
{
    m_out.id = static_cast<u8>(qeServerMessage::SetPlayerState);
    m_out.player = player;
    // The cast keeps the bits of a negative state: -1 travels as 4294967295.
    m_out.player_state = static_cast<u32>(state);
    Send();
}

void qcRemoteServerConnection::RespawnPlayerSegmentsAway(u8 player, s32 segments)
{
    m_out.id = static_cast<u8>(qeServerMessage::RespawnPlayerSegmentsAway);
    m_out.player = player;
    m_out.segments = segments;
    Send();
}

void qcRemoteServerConnection::RespawnPlayerAtSegment(u8 player, u32 segment)
{
    m_out.id = static_cast<u8>(qeServerMessage::RespawnPlayerAtSegment);
    m_out.player = player;
    // Shares the segments member with RespawnPlayerSegmentsAway. The message id decides whether
    // the host reads it as a distance or as a position.
    m_out.segments = static_cast<s32>(segment);
    Send();
}

void qcRemoteServerConnection::TrackLoaded(u8 connection)
{
    SendConnection(qeServerMessage::TrackLoaded, connection);
}

void qcRemoteServerConnection::ReadyToStart(u8 connection)
{
    SendConnection(qeServerMessage::ReadyToStart, connection);
}

void qcRemoteServerConnection::EndRace(u8 connection)
{
    SendConnection(qeServerMessage::EndRace, connection);
}

void qcRemoteServerConnection::LeaveRace(u8 connection)
{
    SendConnection(qeServerMessage::LeaveRace, connection);
}

void qcRemoteServerConnection::RespawnPlayer(u8 player)
{
    SendPlayer(qeServerMessage::RespawnPlayer, player);
}

void qcRemoteServerConnection::TogglePause(u8 player)
{
    SendPlayer(qeServerMessage::TogglePause, player);
}

void qcRemoteServerConnection::RetirePlayer(u8 player)
{
    SendPlayer(qeServerMessage::RetirePlayer, player);
}

void qcRemoteServerConnection::AbortRace(u8 player)
{
    SendPlayer(qeServerMessage::AbortRace, player);
}

// Runs every frame but sends only when throttle_rate has passed. Each call first refreshes the
// bandwidth figure and the latches, so a press made between two sends is not lost.
void qcRemoteServerConnection::SendInputs(const FcArray<qsPlayerInput>& inputs, float dt)
{
    // The mean rate of the last five sends, each taken over this frame.
    mean_bandwidth = 0;
    // The figure stays 0 until five sends are recorded. With sizes 100, 110, 120, 130 and 140 and
    // a dt of 0.5 the rates run from 200 to 280 and the mean is 240.
    if (m_sizeCount == kSizeHistory) {
        u64 sum = 0;
        for (u32 k = 0; k < kSizeHistory; ++k) {
            // Walks back from the newest entry: with the head at 2 the indices are 1, 0, 4, 3, 2.
            // The u64 sum has room for five rates at the u32 limit.
            sum += BytesPerSecond(m_sizes[(m_sizeHead + kSizeHistory - 1 - k) % kSizeHistory], dt);
        }
        mean_bandwidth = static_cast<u32>(sum / kSizeHistory);
    }
    // A one-shot press seen in any frame reaches the next send.
    const u32 entries = inputs.count < kLatches ? inputs.count : kLatches;
    for (u32 i = 0; i < entries; ++i) {
        const FsInputControlState& once = inputs[i].yoke.power;
        // Only non-zero values are stored, so a quiet frame does not erase an earlier press. The
        // byte is kept as signed, so 255 is held as -1 and becomes 255 again when it is sent.
        if (once.changed != 0) {
            m_latchedEdge[i] = static_cast<s8>(once.changed);
        }
        if (once.pressed != 0) {
            m_latchedDown[i] = once.pressed;
        }
    }
    m_sendTime += dt;
    // With a rate of 0.01 and frames of 0.004 s the sums are 0.004, 0.008 and 0.012, so the third
    // call sends. The excess is not carried over.
    if (m_sendTime < throttle_rate) {
        return;
    }
    m_sendTime = 0.0f;
    // The latches hold one entry per player place; more are not sent.
    FcArray<qsPlayerInput>& pending = m_out.inputs;
    // When the caller passes the pending array itself, there is nothing to copy.
    if (&inputs != &pending) {
        if (entries > pending.capacity && !pending.SetCapacity(entries)) {
            // Leaving here skips this send but keeps the latches, so the press goes out with a
            // later one.
            return;
        }
        for (u32 i = 0; i < entries; ++i) {
            pending.items[i] = inputs.items[i];
        }
        pending.count = entries;
    }
    for (u32 i = 0; i < pending.count && i < kLatches; ++i) {
        FsInputControlState& once = pending[i].yoke.power;
        // The latch replaces the sampled value, which may already be back to zero, and is then
        // cleared so that one press is sent once.
        once.changed = static_cast<u8>(m_latchedEdge[i]);
        once.pressed = m_latchedDown[i];
        m_latchedEdge[i] = 0;
        m_latchedDown[i] = 0;
    }
    m_out.id = static_cast<u8>(qeServerMessage::SendInputs);
    Send();
    // Read after Send, because Send is what fills m_message. Once five sizes are stored, each new
    // one overwrites the oldest.
    m_sizes[m_sizeHead] = m_message.GetSize();
    m_sizeHead = (m_sizeHead + 1) % kSizeHistory;
    if (m_sizeCount < kSizeHistory) {
        m_sizeCount += 1;
    }
}

void qcRemoteServerConnection::SendVoiceData(u8 source, const qsVoicePacketList& packets)
{
    m_out.id = static_cast<u8>(qeServerMessage::SendVoiceData);
    m_out.connection = source;
    m_out.voice = packets;
    Send();
}

void qcRemoteServerConnection::SendVoiceMute(u8 source, u8 target, u8 a, u8 b, bool flag)
{
    m_out.id = static_cast<u8>(qeServerMessage::SendVoiceMute);
    m_out.connection = source;
    m_out.target_connection = target;
    m_out.mute_values[0] = a;
    m_out.mute_values[1] = b;
    m_out.flag = flag;
    Send();
}

void qcRemoteServerConnection::SendCommunicatorState(u8 connection, u8 localPlayer, bool flag)
{
    m_out.id = static_cast<u8>(qeServerMessage::SendCommunicatorState);
    m_out.connection = connection;
    m_out.local_player = localPlayer;
    m_out.flag = flag;
    Send();
}

// Filters in a fixed order: messages that do not decode, then everything after a loss, then the
// two link messages, and only then the notifications meant for the session.
void qcRemoteServerConnection::OnNetworkMessage(u8 id, fcNetworkMessageReader& reader)
{
    const char* reason = nullptr;
    const M::ReadOutcome outcome = m_in.Read(M::kToClient, id, reader, &reason);
    if (outcome != M::kRead) {
        // A load that is refused (a name that is no plain track name, or
        // none) would leave the console waiting in the lobby for a race that
        // never comes: it is said, and reaches the session as no track,
        // which fails to load as a missing one does (said, and the session
        // left).
        if (outcome == M::kRefused && id == static_cast<u8>(qeClientMessage::LoadTrack) && !m_lost &&
            m_client != nullptr) {
            std::fprintf(stderr, "warning: the host's track load is refused (%s): the event cannot load here\n",
                         reason != nullptr ? reason : "malformed");
            m_client->LoadTrack(FcString(), 0);
        }
        return;
    }
    // Once the session has gone back to the front end, what is left of the
    // frame, or comes later on the same link, belongs to a session that is
    // over: a late race message would put it back into a race.
    if (m_lost) {
        return;
    }
    switch (id) {
    case M::kConnectionLost:
        // Set before the session is told. ResetToFrontEnd may lead to StopNetwork, which clears
        // the flag, and setting it afterwards would leave it standing.
        m_lost = true;
        if (m_client != nullptr) {
            m_client->ResetToFrontEnd();
        }
        return;
    case M::kAccepted:
        if (m_client != nullptr) {
            m_client->ConnectToServer(m_in.connection);
        }
        return;
    default:
        break;
    }
    const auto message = static_cast<qeClientMessage>(id);
    // The consoles load the track: the link may stay silent longer.
    if (message == qeClientMessage::LoadTrack && m_device != nullptr &&
        m_device->GetTimeoutExtra() < kLoadingTimeoutExtraMs) {
        // Raised before delivery, so the longer allowance already holds while the session handles
        // the load. The test above leaves an allowance that is already as long unchanged.
        m_device->SetTimeoutExtra(kLoadingTimeoutExtraMs);
    }
    if (m_client != nullptr) {
        m_in.DeliverTo(*m_client);
    }
    // The device is checked again because the delivered message may have stopped the network.
    if (message == qeClientMessage::StartRace && m_device != nullptr &&
        m_device->GetTimeoutExtra() >= kLoadingTimeoutExtraMs) {
        m_device->SetTimeoutExtra(kTimeoutExtraMs);
    }
    if (message == qeClientMessage::UpdateKeyframe) {
        m_lastKeyframeTime = m_in.compact.server_time;
    }
}
