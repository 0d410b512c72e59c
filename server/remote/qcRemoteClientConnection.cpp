/*
 * Turns the race server's notifications into messages for one joined console. A notification
 * method copies its arguments into m_out, then SendId sets the id and Send writes m_out into
 * m_message and hands that to the host device by the path the id calls for. m_out is reused from
 * one notification to the next, so a method has to fill its fields before SendId. UpdateKeyframe
 * is the one that may hold a message back, and it keeps power moves and recent message sizes
 * between calls. LoadTrack and StartRace also change the time-out of the device, which is shared
 * with the other consoles' connections.
 */
#include "server/remote/qcRemoteClientConnection.h"

#include "core/time/FcFrameClock.h"
#include "services/network/FiNetworkDeviceServer.h"

#include <cmath>
#include <limits>

FC_DEFINE_CLASS(qcRemoteClientConnection, qiClientConnection, GetGameModule)
{
    FC_FIELD(throttle_rate);
    FC_FIELD(mean_bandwidth);
}

namespace {

using M = qsConnectionMessage;

}  // namespace

qcRemoteClientConnection::qcRemoteClientConnection()
{
    state = kStateFrontEnd;
}

// Has to come before the first notification, since Send does nothing while there is no device. The
// pointer is only borrowed, so the device must outlive the last send.
void qcRemoteClientConnection::Attach(u8 connection, FiNetworkDeviceServer* device)
{
    m_connection = connection;
    m_device = device;
}

void qcRemoteClientConnection::Send()
{
    // A message that cannot be written is dropped here without a retry, and the notification
    // methods have no result that would tell the caller.
    if (m_device == nullptr || !m_out.Write(M::kToClient, m_message) || m_message.Failed()) {
        return;
    }
    // The two plain paths differ only in the third argument, true for reliable and false for
    // unreliable.
    switch (m_out.GetSendPath(M::kToClient)) {
    case M::kReliableSend:
        m_device->SendReliableToClient(m_connection, m_message);
        break;
    case M::kPlainReliable:
        m_device->SendToClient(m_connection, m_message, true, true);
        break;
    case M::kPlainUnreliable:
        m_device->SendToClient(m_connection, m_message, false, true);
        break;
    }
}

void qcRemoteClientConnection::SendId(qeClientMessage id)
{
    // Send runs at once, so the fields must be complete by now; those not set for this id still
    // hold values from earlier notifications.
    m_out.id = static_cast<u8>(id);
    Send();
}

void qcRemoteClientConnection::ConnectionAdded(u8 connection)
{
    // This is the console the message is about; the console that receives it is m_connection.
    m_out.connection = connection;
    SendId(qeClientMessage::ConnectionAdded);
}

void qcRemoteClientConnection::ConnectionRemoved(u8 connection)
{
    m_out.connection = connection;
    SendId(qeClientMessage::ConnectionRemoved);
}

void qcRemoteClientConnection::PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 controllerPort,
                                           const qsPlayerInfo& info, u8 controlMethod, u32 playerState)
{
    m_out.connection = owner;
    m_out.local_player = localPlayer;
    m_out.player = player;
    m_out.controller_port = controllerPort;
    m_out.info = info;
    m_out.control_method = controlMethod;
    m_out.player_state = playerState;
    SendId(qeClientMessage::PlayerAdded);
}

void qcRemoteClientConnection::PlayerRejected(u8 localPlayer)
{
    m_out.local_player = localPlayer;
    SendId(qeClientMessage::PlayerRejected);
}

void qcRemoteClientConnection::PlayerRemoved(u8 player, float serverTime)
{
    m_out.player = player;
    m_out.time = serverTime;
    SendId(qeClientMessage::PlayerRemoved);
}

void qcRemoteClientConnection::PlayerInfoChanged(u8 player, const qsPlayerInfo& info)
{
    m_out.player = player;
    m_out.info = info;
    SendId(qeClientMessage::PlayerInfoChanged);
}

void qcRemoteClientConnection::LoadTrack(const FcString& track, u8 laps)
{
    // The consoles load the track: their links may stay silent longer.
    if (m_device != nullptr && m_device->GetTimeoutExtra() < kLoadingTimeoutExtraMs) {
        // The device is shared, so with two consoles the first call raises 2000 to 10000 and the
        // second finds nothing to do. A longer time-out that is already set is kept.
        m_device->SetTimeoutExtra(kLoadingTimeoutExtraMs);
    }
    m_out.track_name = track;
    m_out.lap_count = laps;
    SendId(qeClientMessage::LoadTrack);
}

void qcRemoteClientConnection::UpdateCountdown(float progress)
{
    // The time field carries the countdown's progress here, while PlayerRemoved and RaceResults
    // put server time in it.
    m_out.time = progress;
    SendId(qeClientMessage::UpdateCountdown);
}

void qcRemoteClientConnection::PlaceOnGrid(u8, const FcVector&, const FcQuaternion&, u32, bool) {}

void qcRemoteClientConnection::RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions)
{
    m_out.keyframe = keyframe;
    m_out.places = positions;
    SendId(qeClientMessage::RaceInitialised);
}

void qcRemoteClientConnection::StartRace()
{
    SendId(qeClientMessage::StartRace);
    // Only a time-out at the loading level is brought back: the first connection lowers 10000 to
    // 2000, and the next one sees 2000 and leaves it.
    if (m_device != nullptr && m_device->GetTimeoutExtra() >= kLoadingTimeoutExtraMs) {
        m_device->SetTimeoutExtra(kTimeoutExtraMs);
    }
}

void qcRemoteClientConnection::RaceResults(float serverTime, const FcArray<u8>& places)
{
    m_out.time = serverTime;
    m_out.places = places;
    SendId(qeClientMessage::RaceResults);
}

void qcRemoteClientConnection::ReturnToLobby()
{
    SendId(qeClientMessage::ReturnToLobby);
}

void qcRemoteClientConnection::PlayerStateChanged(u8 player, u32 playerState)
{
    m_out.player = player;
    m_out.player_state = playerState;
    SendId(qeClientMessage::PlayerStateChanged);
}

// The bandwidth figure and the power moves are brought up to date before the throttle test, so a
// call that sends nothing still counts for both.
void qcRemoteClientConnection::UpdateKeyframe(const qsServerKeyframe& keyframe)
{
    // The mean rate of the last five sends, each taken over the engine's
    // last frame; a frame without time gives no figure.
    mean_bandwidth = 0.0f;
    const float frame = FcFrameClock::Global().application_frame_seconds;
    if (m_sizeCount == kSizeHistory && frame > 0.0f) {
        double sum = 0.0;
        for (u32 k = 0; k < kSizeHistory; ++k) {
            // Walks the ring from the newest size to the oldest, as m_sizeHead is the next slot to
            // write: with the head at 2 the indices are 1, 0, 4, 3, 2. Adding kSizeHistory keeps
            // the unsigned sum from going below zero.
            const double rate =
                static_cast<double>(m_sizes[(m_sizeHead + kSizeHistory - 1 - k) % kSizeHistory]) / frame;
            sum += std::trunc(rate);
        }
        // The factor 0.2 is one over kSizeHistory, so the two must change together. Five sizes of
        // 100 over a frame of 0.015625 s give 6400 each and a mean of 6400.
        mean_bandwidth = static_cast<float>(0.2 * sum);
    }
    const u32 blades = keyframe.blade_count < kSlots ? keyframe.blade_count : kSlots;
    for (u32 slot = 0; slot < blades; ++slot) {
        // Zero does not overwrite a latched move: a 2 seen on a held-back tick followed by a 0 on
        // the tick that is sent still goes out as 2. Of two different moves between sends the
        // later one wins.
        if (keyframe.blades[slot].power_move != 0) {
            m_latchedPowerMoves[slot] = keyframe.blades[slot].power_move;
        }
    }
    // Server time, not frame time: a clock that starts again is sent at once.
    if (std::fabs(m_lastSentTime - keyframe.server_time) < throttle_rate) {
        return;
    }
    m_lastSentTime = keyframe.server_time;
    QuantiseKeyframe(m_out.compact, keyframe, m_latchedPowerMoves);
    SendId(qeClientMessage::UpdateKeyframe);
    // Taken after SendId, because m_message is written there; this size therefore enters the mean
    // from the next call on.
    m_sizes[m_sizeHead] = m_message.GetSize();
    m_sizeHead = (m_sizeHead + 1) % kSizeHistory;
    if (m_sizeCount < kSizeHistory) {
        m_sizeCount += 1;
    }
    // The latches are cleared only once their keyframe has been through SendId; the early return
    // above leaves them for the next one.
    for (u32 slot = 0; slot < blades; ++slot) {
        m_latchedPowerMoves[slot] = 0;
    }
}

void qcRemoteClientConnection::SetLapData(u8 player, const sLapData& lap)
{
    m_out.player = player;
    m_out.lap = lap;
    SendId(qeClientMessage::SetLapData);
}

void qcRemoteClientConnection::RaceFinished(u8 winner)
{
    m_out.player = winner;
    SendId(qeClientMessage::RaceFinished);
}

void qcRemoteClientConnection::SetPlayerPosition(u8 player, u8 position)
{
    m_out.player = player;
    m_out.race_position = position;
    SendId(qeClientMessage::SetPlayerPosition);
}

void qcRemoteClientConnection::SetPaused(bool paused, u8 player)
{
    m_out.flag = paused;
    m_out.player = player;
    SendId(qeClientMessage::SetPaused);
}

void qcRemoteClientConnection::ReceiveVoiceData(u8 source, const qsVoicePacketList& packets)
{
    m_out.connection = source;
    m_out.voice = packets;
    SendId(qeClientMessage::ReceiveVoiceData);
}

void qcRemoteClientConnection::SetVoiceMute(u8 connection, u8 a, u8 b, bool flag)
{
    m_out.connection = connection;
    m_out.mute_values[0] = a;
    m_out.mute_values[1] = b;
    m_out.flag = flag;
    SendId(qeClientMessage::SetVoiceMute);
}

void qcRemoteClientConnection::SetCommunicatorState(u8 connection, u8 localPlayer, bool flag)
{
    m_out.connection = connection;
    m_out.local_player = localPlayer;
    m_out.flag = flag;
    SendId(qeClientMessage::SetCommunicatorState);
}

void qcRemoteClientConnection::SetLobbyTrack(u32 track, u32 value)
{
    m_out.track_index = track;
    m_out.session_value = value;
    SendId(qeClientMessage::SetLobbyTrack);
}
