// What the race server does for each request of a console. A request acts
// only on what the asking console owns; ending or aborting the race for
// everybody and the debug respawn by segments come only from the host's own
// console.
#include "server/race/qcServer.h"

#include "server/race/qcServerPlayer.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qsVoicePacketList.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/bodies/SimRaceLinks.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <cstdio>

qcYoke& GetLastInputYoke();

namespace {

constexpr u8 kHost = 0;

}  // namespace

// Null stands alike for an index out of range, an empty slot and a player of another console, so
// callers need one test only. It relies on m_requestSource naming the console whose request is
// being handled.
qcServerPlayer* qcServer::OwnedPlayer(u8 player) const
{
    qcServerPlayer* found = player < kMaxPlayers ? m_players[player] : nullptr;
    return found != nullptr && found->cid == m_requestSource ? found : nullptr;
}

// The range test also covers the callers, which go on to index m_connections with the same number.
bool qcServer::IsOwnConnection(u8 connection) const
{
    return connection < kMaxConnections && connection == m_requestSource;
}

// The blade is kept in a local because detaching clears player.blade. It leaves the player and the
// track before it is destroyed, so neither is left holding a dead pointer.
void qcServer::DestroyPlayerBlade(qcServerPlayer& player)
{
    qcBladeSim* blade = player.blade;
    if (blade == nullptr) {
        return;
    }
    player.AttachBlade(nullptr);
    if (p_track != nullptr) {
        p_track->RemoveSim(blade);
    }
    blade->Destroy();
}

// Registers a console once and brings it up to date. An occupied slot is left alone, so a repeated
// request neither replaces the client nor raises the count.
void qcServer::ConnectClient(u8 connection, qiClientConnection* client)
{
    if (client == nullptr || !IsOwnConnection(connection) || m_connections[connection] != nullptr) {
        return;
    }
    m_connections[connection] = client;
    m_connectionCount += 1;
    // A console that comes once the event has begun watches it.
    m_lateConnection[connection] = m_state != kStateLobby ? 1 : 0;
    // The new console is already in the table, so the loop reaches it too: on its own turn it gets
    // the lobby track, and on the others the two consoles learn of each other.
    ForEachConnection(false, [&](qiClientConnection& c, u32 i) {
        if (i != connection) {
            c.ConnectionAdded(connection);
            client->ConnectionAdded(static_cast<u8>(i));
        } else {
            client->SetLobbyTrack(m_lobbyTrack, m_lobbyValue);
        }
    });
    // AI players are told as AI, with an owner that is not the new console.
    for (const qcServerPlayer* player : m_players) {
        if (player == nullptr) {
            continue;
        }
        const bool ai = player->control_method != qiPlayer::kControlHuman;
        // For a new console 2 the AI players appear to belong to console 3.
        const u8 owner = ai ? static_cast<u8>(connection + 1) : player->cid;
        client->PlayerAdded(owner, 0, player->pid, player->controller_port, player->profile,
                            static_cast<u8>(player->control_method), player->state);
    }
}

// Handles three cases: an AI player, a human who has to wait for the lobby, and a human who gets a
// slot now. A human who gets no slot for want of room is either held for the lobby or rejected.
void qcServer::AddPlayer(u8 connection, u8 localPlayer, u32 controllerPort, const qsPlayerInfo& info)
{
    if (!IsOwnConnection(connection) || !IsCharacterIndex(info.character)) {
        return;
    }
    const bool lobby = m_state == kStateLobby;
    if (info.human == 0) {
        // The field of an event is set when it begins.
        if (lobby && AddAIPlayer(info.character)) {
            m_aiCount += 1;
        }
        return;
    }
    qiClientConnection* client = m_connections[connection];
    if (client == nullptr) {
        return;
    }
    // Outside the lobby nobody makes room by taking a racer's place, and a
    // console that came during the event takes no part in it: the player
    // waits for the lobby.
    if (!lobby && (m_lateConnection[connection] != 0 || m_playerCount >= kMaxPlayers)) {
        if (!HoldPlayerForLobby(connection, localPlayer, controllerPort, info)) {
            client->PlayerRejected(localPlayer);
        }
        return;
    }
    if (m_playerCount >= kMaxPlayers) {
        // In a full lobby the first AI player in slot order gives way to a human. RemovePlayerAt
        // lowers m_playerCount, so the test after the loop shows whether that made room.
        for (u32 i = 0; i < kMaxPlayers; ++i) {
            if (m_players[i] != nullptr && m_players[i]->profile.human == 0) {
                RemovePlayerAt(static_cast<u8>(i));
                break;
            }
        }
        if (m_playerCount >= kMaxPlayers) {
            client->PlayerRejected(localPlayer);
            return;
        }
    }
    u32 place = 0;
    // The lowest free slot becomes the player's pid: with slots 0 and 2 taken, the new player gets
    // 1.
    while (place < kMaxPlayers && m_players[place] != nullptr) {
        place += 1;
    }
    if (place == kMaxPlayers) {
        return;
    }
    qcServerPlayer* player = qcServerPlayer::Create();
    if (player == nullptr) {
        return;
    }
    qsPlayerInfo record = info;
    if (record.name.IsEmpty()) {
        char number[4];
        // Players are numbered from 1 on screen, so slot 2 is named with a 3.
        std::snprintf(number, sizeof number, "%d", static_cast<int>(place + 1));
        record.name = GetLocalisedStringRegistry().Lookup("gui_player") + " " + number;
    }
    player->ApplyInfo(record);
    player->controller_port = controllerPort;
    player->cid = connection;
    player->pid = static_cast<u8>(place);
    // A player who gets a slot during an event only watches, and its console waits.
    if (m_state == kStateLobby) {
        player->state = qiPlayer::kStateLobby;
        client->state = qiClientConnection::kStateLobby;
    } else {
        player->state = qiPlayer::kStateSpectator;
        client->state = qiClientConnection::kStateWaiting;
    }
    m_players[place] = player;
    m_playerCount += 1;
    const u8 index = static_cast<u8>(place);
    const u32 state = player->state;
    ForEachConnection(false, [&](qiClientConnection& c, u32) {
        // Sends the completed record and not info, so the consoles also get the name filled in
        // above.
        c.PlayerAdded(connection, localPlayer, index, controllerPort, record, qiPlayer::kControlHuman, state);
    });
    ReportSession();
}

// Keeps one entry per console and local player: a repeated request overwrites the earlier one and
// takes no second place.
bool qcServer::HoldPlayerForLobby(u8 connection, u8 localPlayer, u32 controllerPort, const qsPlayerInfo& info)
{
    u32 slot = 0;
    while (slot < m_waitingCount &&
           !(m_waiting[slot].connection == connection && m_waiting[slot].local_player == localPlayer)) {
        slot += 1;
    }
    // The search ends here only when the list is full and holds no entry for this player; a match
    // in a full list can still be updated.
    if (slot == kMaxPlayers) {
        return false;
    }
    if (slot == m_waitingCount) {
        m_waitingCount += 1;
    }
    m_waiting[slot].connection = connection;
    m_waiting[slot].local_player = localPlayer;
    m_waiting[slot].controller_port = controllerPort;
    m_waiting[slot].info = info;
    return true;
}

void qcServer::AddWaitingPlayers()
{
    // Taken off the list first: an add may not find room and must not come back.
    sWaitingPlayer waiting[kMaxPlayers];
    const u32 count = m_waitingCount;
    for (u32 i = 0; i < count; ++i) {
        waiting[i] = m_waiting[i];
    }
    m_waitingCount = 0;
    for (u32 i = 0; i < count; ++i) {
        const sWaitingPlayer& w = waiting[i];
        // A console that has gone in the meantime is skipped.
        if (m_connections[w.connection] != nullptr) {
            // AddPlayer refuses a connection that is not the source of the request, and this can
            // run within another console's request, so each add is made in the name of the waiting
            // console.
            ScopedRequestSource from(*this, w.connection);
            AddPlayer(w.connection, w.local_player, w.controller_port, w.info);
        }
    }
}

void qcServer::DropWaitingPlayers(u8 connection)
{
    u32 kept = 0;
    for (u32 i = 0; i < m_waitingCount; ++i) {
        if (m_waiting[i].connection != connection) {
            // The kept entries move forward in place and stay in order; kept never passes i, so no
            // unread entry is overwritten.
            m_waiting[kept++] = m_waiting[i];
        }
    }
    m_waitingCount = kept;
}

// Does not ask who owns the player, because the server itself calls it for AI players; a request
// has to check that first, as RemovePlayer does.
void qcServer::RemovePlayerAt(u8 index)
{
    qcServerPlayer* player = index < kMaxPlayers ? m_players[index] : nullptr;
    if (player == nullptr) {
        return;
    }
    if (m_state != kStateLobby) {
        DestroyPlayerBlade(*player);
    }
    player->Destroy();
    m_players[index] = nullptr;
    m_playerCount -= 1;
    ForEachConnection(false, [&](qiClientConnection& c, u32) { c.PlayerRemoved(index, m_serverTime); });
    ReportSession();
}

void qcServer::RemovePlayer(u8 player)
{
    const qcServerPlayer* found = OwnedPlayer(player);
    // The AI players of an event stay until its end.
    if (found != nullptr && (m_state == kStateLobby || found->control_method == qiPlayer::kControlHuman)) {
        RemovePlayerAt(player);
    }
}

// During an event only a human's record can change, and ApplyInfo may then swap the blade in the
// middle of the race.
void qcServer::SetPlayerInfo(u8 player, const qsPlayerInfo& info)
{
    qcServerPlayer* found = OwnedPlayer(player);
    if (found == nullptr || !IsCharacterIndex(info.character) ||
        (m_state != kStateLobby && found->control_method != qiPlayer::kControlHuman)) {
        return;
    }
    found->ApplyInfo(info);
    ForEachConnection(false, [&](qiClientConnection& c, u32) { c.PlayerInfoChanged(player, info); });
}

// What is stored and announced is value, which can differ from the state asked for: in an online
// race, a request for ready becomes spectator.
void qcServer::SetPlayerState(u8 player, s32 state)
{
    qcServerPlayer* found = OwnedPlayer(player);
    if (found == nullptr || (m_state != kStateLobby && found->control_method != qiPlayer::kControlHuman)) {
        return;
    }
    u32 value = static_cast<u32>(state);
    if (m_settings.online != 0) {
        if (m_state == kStateLoading) {
            value = qiPlayer::kStateSpectator;
        } else if ((m_state == kStateRacing || m_state == kStateFinished) && value == qiPlayer::kStateReady) {
            value = qiPlayer::kStateSpectator;
            // A player already watching who asks for ready again while the race runs also loses
            // its blade.
            if (found->state == qiPlayer::kStateSpectator && m_state == kStateRacing) {
                DestroyPlayerBlade(*found);
            }
        }
    }
    // Once the field has its blades, a player without one cannot join the
    // race (it would be in the results without a place), and off-line a
    // racer leaves only by retiring (its blade would race without a player).
    if (IsFieldSet() && qiPlayer::TakesPart(value) != qiPlayer::TakesPart(found->state) &&
        (found->blade == nullptr || m_settings.online == 0)) {
        return;
    }
    ForEachConnection(false, [&](qiClientConnection& c, u32) { c.PlayerStateChanged(player, value); });
    found->state = value;
}

void qcServer::RespawnPlayerSegmentsAway(u8 player, s32 segments)
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    qcServerPlayer* found = player < kMaxPlayers ? m_players[player] : nullptr;
    if (m_requestSource != kHost || !IsRaceTime() || found == nullptr || found->blade == nullptr ||
        found->blade->segment == nullptr || common == nullptr || common->segments.count == 0) {
        return;
    }
    // More than a lap's worth of steps comes round to the same segment.
    const u32 ring = common->segments.count;
    // Negated in 64 bits because the lowest 32-bit value has no positive counterpart: -2147483648
    // becomes 2147483648, which fits u32.
    const u32 magnitude = segments < 0 ? static_cast<u32>(-(static_cast<s64>(segments))) : static_cast<u32>(segments);
    // On a ring of 100 segments, -250 comes down to 50 steps back.
    u32 steps = magnitude % ring;
    qcTrackSegment* segment = found->blade->segment;
    // A missing neighbour ends the walk with null, and the blade then stays where it is.
    while (steps-- > 0 && segment != nullptr) {
        segment = segments >= 0 ? segment->p_next : segment->p_prev;
    }
    if (segment != nullptr) {
        RespawnBladeAtSegment(segment, *found->blade);
    }
}

void qcServer::RespawnPlayerAtSegment(u8 player, u32 segment)
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    qcServerPlayer* found = player < kMaxPlayers ? m_players[player] : nullptr;
    if (m_requestSource != kHost || !IsRaceTime() || found == nullptr || found->blade == nullptr ||
        p_track == nullptr || common == nullptr || segment >= common->segments.count) {
        return;
    }
    RespawnBladeAtSegment(common->segments[segment], *found->blade);
}

void qcServer::TrackLoaded(u8 connection)
{
    if (IsOwnConnection(connection) && m_connections[connection] != nullptr) {
        m_connections[connection]->state = qiClientConnection::kStateLoadReported;
    }
}

void qcServer::ReadyToStart(u8 connection)
{
    if (!IsOwnConnection(connection) || m_connections[connection] == nullptr) {
        return;
    }
    m_connections[connection]->state = qiClientConnection::kStateReady;
    // The host's own players keep their states here; only its connection becomes ready.
    if (connection != kHost) {
        for (qcServerPlayer* player : m_players) {
            // Players without a blade on the grid watch.
            if (player != nullptr && player->cid == connection && (!IsFieldSet() || player->blade != nullptr)) {
                player->state = qiPlayer::kStateReady;
            }
        }
    }
}

void qcServer::EndRace(u8 connection)
{
    if (connection == kHost && IsOwnConnection(connection) && m_connections[connection] != nullptr) {
        EndRaceWithResults();
    }
}

void qcServer::LeaveRace(u8 connection)
{
    if (!IsOwnConnection(connection) || m_connections[connection] == nullptr) {
        return;
    }
    // The host takes everybody back while a track is loaded. In all other cases only the asking
    // console is sent back and the race goes on.
    if (connection == kHost && p_track != nullptr) {
        ReturnToLobby();
    } else {
        m_connections[connection]->ReturnToLobby();
    }
}

void qcServer::RespawnPlayer(u8 player)
{
    qcServerPlayer* found = OwnedPlayer(player);
    if (IsRaceTime() && found != nullptr && found->blade != nullptr) {
        RespawnBladeAtSegment(found->blade->segment, *found->blade);
    }
}

// Online each console has its own pause; off-line there is one for the whole server. Either can be
// lifted only by the player who set it.
void qcServer::TogglePauseFor(qcServerPlayer& player)
{
    // A player without a valid connection is handled as one of the host's.
    const u8 c = player.cid < kMaxConnections ? player.cid : kHost;
    const bool online = m_settings.online != 0;
    if ((paused || (online && m_consolePaused[c] != 0)) && player.pid != m_pausingPlayer[c]) {
        return;
    }
    bool flag = false;
    if (online) {
        m_consolePaused[c] = m_consolePaused[c] != 0 ? 0 : 1;
        flag = m_consolePaused[c] != 0;
    } else {
        paused = !paused;
        flag = paused;
    }
    // Also written when the pause is lifted, which does no harm: the test above reads it only
    // while a pause is on.
    m_pausingPlayer[c] = player.pid;
    if (m_connections[c] != nullptr) {
        m_connections[c]->SetPaused(flag, player.pid);
    }
}

void qcServer::TogglePause(u8 player)
{
    qcServerPlayer* found = OwnedPlayer(player);
    if (IsRaceTime() && found != nullptr) {
        TogglePauseFor(*found);
    }
}

void qcServer::RetirePlayer(u8 player)
{
    qcServerPlayer* found = OwnedPlayer(player);
    if (!IsRaceTime() || found == nullptr) {
        return;
    }
    // Player 0 ends the race for everybody, when the host asks.
    if (player == 0 && m_requestSource == kHost) {
        EndRaceWithResults();
        return;
    }
    ForEachConnection(false, [&](qiClientConnection& c, u32) { c.PlayerStateChanged(player, qiPlayer::kStateSpectator); });
    found->state = qiPlayer::kStateSpectator;
    DestroyPlayerBlade(*found);
    // Lifts a pause that this player set. One set by another player of the same console stays,
    // because TogglePauseFor then returns early.
    if (found->cid < kMaxConnections && m_consolePaused[found->cid] != 0) {
        TogglePauseFor(*found);
    }
}

void qcServer::AbortRace(u8 player)
{
    // The player number only has to name an occupied slot; the whole race is aborted, whoever it
    // is.
    if (m_requestSource == kHost && IsRaceTime() && player < kMaxPlayers && m_players[player] != nullptr) {
        ReturnToLobby();
    }
}

// An input for a player the console does not own, or for one without a blade, is skipped and the
// rest are still applied.
void qcServer::SendInputs(const FcArray<qsPlayerInput>& inputs, float)
{
    for (u32 i = 0; i < inputs.count; ++i) {
        const qsPlayerInput& input = inputs[i];
        qcServerPlayer* found = OwnedPlayer(input.player);
        if (found == nullptr || found->blade == nullptr) {
            continue;
        }
        if (m_state == kStatePreStart || m_state == kStateRacing) {
            found->blade->yoke = input.yoke;
        } else if (m_state == kStateFinished) {
            // By now the AI may be driving the finisher's blade on, so the console's input is
            // dropped and the controls are cleared.
            found->blade->yoke.Reset();
        } else {
            continue;
        }
        // With several inputs in one call, the last one applied is what stays here.
        GetLastInputYoke() = found->blade->yoke;
    }
}

void qcServer::SendVoiceData(u8 source, const qsVoicePacketList& packets)
{
    if (!IsOwnConnection(source) || m_connections[source] == nullptr) {
        return;
    }
    ForEachConnection(false, [&](qiClientConnection& c, u32 j) {
        // Voice reaches only consoles whose m_idle value equals the speaker's, and never goes back
        // to the speaker.
        if (j != source && m_idle[j] == m_idle[source]) {
            c.ReceiveVoiceData(source, packets);
        }
    });
}

void qcServer::SendVoiceMute(u8 source, u8 target, u8 a, u8 b, bool flag)
{
    if (IsOwnConnection(source) && target < kMaxConnections && m_connections[target] != nullptr) {
        m_connections[target]->SetVoiceMute(source, a, b, flag);
    }
}

void qcServer::SendCommunicatorState(u8 connection, u8 localPlayer, bool flag)
{
    if (!IsOwnConnection(connection)) {
        return;
    }
    ForEachConnection(false, [&](qiClientConnection& c, u32 j) {
        if (j != connection) {
            c.SetCommunicatorState(connection, localPlayer, flag);
        }
    });
}
