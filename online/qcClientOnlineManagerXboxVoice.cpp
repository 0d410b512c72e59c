// The manager's voice chat: the engine's start and stop, talkers and their
// routing, masks, the packets of this console and of the others, the music
// lowered while voice plays through the speakers, mute synchronisation and
// communicators plugged and pulled.
#include "online/qcClientOnlineManagerXbox.h"

#include "server/race/qiClientConnection.h"
#include "server/race/qiServerConnection.h"
#include "server/race/qiVoiceSession.h"
#include "services/sound/fcSoundDeviceXbox.h"

#include <cstdio>
#include <cstring>

using namespace platform::voice;

namespace {

// Selects the level that GetVolume and SetVolume act on; speech and music are saved, lowered and
// restored as a pair.
constexpr u32 kVolumeSpeech = 1;
constexpr u32 kVolumeMusic = 2;
// Packets queued make a send at once at this count, else after kSendPeriod.
constexpr u32 kSendCount = 20;
// UpdateVoice sends once its timer passes this value: with frames of 0.03 s, a partly filled queue
// goes out on the seventh frame, at 0.21 s.
constexpr float kSendPeriod = 0.2f;
// While nothing may be sent (no client, or a client in the front end), the
// queue keeps the newest packets only: two seconds of one talker.
constexpr u32 kMaxHeldPackets = 100;
constexpr float kMuteSyncPeriod = 1.0f;

// One selectable mask: the key that SetVoiceMask matches, and four values it copies in order into
// the engine's MaskParameters.
struct sVoiceMask {
    const char* key;
    float p[4];
};
// Both the name list and the key lookup walk this table, so a row added here becomes selectable
// and listed at once, in table order.
const sVoiceMask kVoiceMasks[] = {
    {"voice_mask_none", {-1, -1, -1, -1}},        {"voice_mask_anonymous", {0.95f, 0.5f, 0.35f, -1}},
    {"player_sun", {0.3f, -1, -1, 0.58f}},        {"player_zoz", {0.03f, 0.05f, -1, -1}},
    {"player_zizor", {0.39f, -1, -1, 0.44f}},     {"player_vavezo", {0.42f, 0.37f, 0.32f, -1}},
    {"player_deror", {1.0f, -1, -1, 0.01f}},      {"player_ravovir", {0.31f, 0.65f, -1, -1}},
    {"player_rivu", {0.1f, -1, -1, 0.87f}},       {"player_vidod", {0.05f, -1, 0.1f, -1}},
    {"player_dorova", {0.39f, 0.36f, 1.0f, -1}},  {"player_dodov", {0.63f, 0.22f, -1, -1}},
};

// Takes the console first, as the other methods here do, but TalkerId is filled port first. Build
// ids through this helper so the two are not swapped.
TalkerId Talker(u8 console, u8 port)
{
    return TalkerId{port, console, 0};
}

}  // namespace

// Callers test the result for null before using it, as there may be no client to get a session
// from.
qiVoiceSession* qcClientOnlineManagerXbox::VoiceSession() const
{
    return qiVoiceSession::Of(client);
}

const FcArray<qsOnlinePlayerInfo>& qcClientOnlineManagerXbox::VoicePlayers() const
{
    // A system-link race, or a console not signed in, talks as its offline
    // players.
    if (IsSystemLinkRace(client) || !IsLoggedOn()) {
        return offline_players;
    }
    return logged_on_players;
}

bool qcClientOnlineManagerXbox::IsVoiceAllowedNow() const
{
    const qiVoiceSession* session = VoiceSession();
    return session != nullptr && session->IsVoiceAllowedNow();
}

// Records the player's own levels as the ones to restore later. It does nothing while voice has
// them lowered, because the lowered values would then be saved as the player's choice.
void qcClientOnlineManagerXbox::ReadPlayerVolumes()
{
    if (FiSoundDevice* device = GetSoundDevice(); device != nullptr && !m_voiceDucked) {
        player_music_level = device->GetVolume(kVolumeMusic);
        player_speech_level = device->GetVolume(kVolumeSpeech);
    }
}

// Puts back the levels last saved by ReadPlayerVolumes. The flag is cleared even without a sound
// device, so saving can resume.
void qcClientOnlineManagerXbox::RestorePlayerVolumes()
{
    if (FiSoundDevice* device = GetSoundDevice()) {
        device->SetVolume(kVolumeMusic, player_music_level);
        device->SetVolume(kVolumeSpeech, player_speech_level);
    }
    m_voiceDucked = false;
}

const FcArray<FcString>* qcClientOnlineManagerXbox::GetVoiceMaskNames() const
{
    if (voice_mask_keys.count == 0) {
        // Filled on the first call and reused afterwards; the cast lets this const method build
        // the cached list.
        auto& keys = const_cast<FcArray<FcString>&>(voice_mask_keys);
        for (const sVoiceMask& mask : kVoiceMasks) {
            keys.Add(FcString(mask.key));
        }
    }
    return &voice_mask_keys;
}

// Starts the engine afresh, releasing a running one first. A negative code is returned before the
// engine is touched, so the queue, timers and communicator count are reset only on success.
s32 qcClientOnlineManagerXbox::StartVoice()
{
    if (voice.active) {
        voice.Release();
    }
    ReadPlayerVolumes();
    // Without a sound output voice still runs: the talkers, their mutes and
    // the players list need none; the engine says what it cannot play.
    auto* device = dynamic_cast<fcSoundDeviceXbox*>(GetSoundDevice());
    void* audio = device != nullptr ? device->GetAudioEngine() : nullptr;
    // An engine maker, when set, supplies the engine in place of the one built on the sound
    // device's audio engine.
    s32 code = m_voiceEngineMaker ? voice.Start(m_voiceEngineMaker(), this) : voice.Start(audio, this);
    if (code < 0) {
        Trace("voice start", code);
        return code;
    }
    voice.engine->SetCallback(this);
    voice.engine->SetSetting(16);
    // Must follow a successful start, since the call is ignored while voice is inactive. Speakers
    // are the starting mode because the communicator count begins again at zero; OnCommunicator
    // changes the mode later.
    SetVoiceThroughSpeakers(1);
    communicator_count = 0;
    voice_packets.SetCapacity(kSendCount);
    voice_send_timer = 0.0f;
    volume_restore_timer = 0.0f;
    if (TraceOn()) {
        std::fprintf(stderr, "online: voice active\n");
    }
    return 0;
}

// Packets still queued are dropped, not sent.
void qcClientOnlineManagerXbox::StopVoice()
{
    if (voice.active) {
        voice.Release();
    }
    voice_packets.count = 0;
    // Only levels voice lowered go back: the player's own stay as they are.
    if (m_voiceDucked) {
        RestorePlayerVolumes();
    }
}

// A full reset leaves voice stopped and also forgets the offline players, the system-link mutes
// and each port's permission to talk. Otherwise the engine is restarted and those are kept.
void qcClientOnlineManagerXbox::ResetVoice(bool full)
{
    if (full) {
        if (voice.active) {
            voice.Release();
        }
        offline_players.count = 0;
        for (auto& list : system_link_mutes) {
            list.clear();
        }
        for (bool& allowed : voice_allowed) {
            allowed = false;
        }
        return;
    }
    if (voice.active) {
        voice.Release();
    }
    StartVoice();
    if (communicator_count != 0) {
        SetVoiceThroughSpeakers(0);
        if (m_voiceDucked) {
            RestorePlayerVolumes();
        }
    }
}

// Adds a local player to the list used when talking offline and permits voice on that port. A
// missing session, an unknown player or a port out of range adds nothing.
void qcClientOnlineManagerXbox::AddOfflinePlayer(u32 localPlayer)
{
    qiVoiceSession* session = VoiceSession();
    qiVoiceSession::sLocalPlayer local;
    if (session == nullptr || !session->GetLocalVoicePlayer(localPlayer, local) || !IsValidPort(local.port)) {
        return;
    }
    // One entry per port: a second call for the same port leaves the first entry as it is.
    for (const qsOnlinePlayerInfo& player : offline_players) {
        if (player.port == local.port) {
            return;
        }
    }
    qsOnlinePlayerInfo entry;
    entry.name = local.info.name;
    entry.user_id = MakeOfflinePlayerId(local.port, session->GetVoiceConsole());
    entry.port = local.port;
    entry.voice_allowed = 1;
    offline_players.Add(entry);
    // Later checks read this array as well as the entry's own flag: captured chat data is dropped
    // for a port whose element is false.
    voice_allowed[local.port] = true;
}

// Adds the four possible talkers of a remote console and sets how each local port hears them. Call
// it before that console's packets arrive, because ReceiveVoicePackets skips talkers that are not
// registered.
void qcClientOnlineManagerXbox::RegisterTalkers(u8 console)
{
    if (!voice.active) {
        return;
    }
    for (u8 r = 0; r < 4; ++r) {
        if (voice.AddRemoteTalker(Talker(console, r)) < 0) {
            Trace("voice talker", kFailure);
        }
    }
    // A talker that could not be added is not found here and is passed over, so one failure does
    // not stop the other three.
    for (u8 r = 0; r < 4; ++r) {
        qcOnlineVoice::sRemoteTalker* talker = voice.Find(console, r);
        if (talker == nullptr) {
            continue;
        }
        for (const qsOnlinePlayerInfo& player : VoicePlayers()) {
            if (!IsValidPort(player.port)) {
                continue;
            }
            // A local port that may use voice gets its own number as its priority for this talker;
            // one that may not is muted. Routing is applied once, after all the players have been
            // set.
            if (voice_allowed[player.port]) {
                talker->priority[player.port] = player.port;
            } else {
                talker->remote_muted[player.port] = 1;
            }
        }
        voice.ApplyRouting(*talker);
    }
}

void qcClientOnlineManagerXbox::UnregisterTalkers(u8 console)
{
    for (u8 r = 0; r < 4; ++r) {
        voice.RemoveRemoteTalker(Talker(console, r));
    }
}

// Sets the mute asked for by the other side. It is kept apart from the local mute set by
// SetTalkerMuted, and either one makes the talker inaudible, so clearing one does not lift the
// other.
void qcClientOnlineManagerXbox::SetTalkerRemoteMute(u8 console, u8 remotePort, u8 localPort, bool muted)
{
    // A peer's request names ports of both consoles: out of range, it names
    // no talker.
    if (!voice.active || !IsValidPort(remotePort) || !IsValidPort(localPort)) {
        return;
    }
    if (qcOnlineVoice::sRemoteTalker* talker = voice.Find(console, remotePort)) {
        talker->remote_muted[localPort] = muted ? 1 : 0;
        voice.ApplyRouting(*talker);
    }
}

// Sets the mute chosen on this console; SyncVoiceMutes and OnCommunicator call it when a player's
// mute state has to reach the engine.
void qcClientOnlineManagerXbox::SetTalkerMuted(u8 console, u8 remotePort, u8 localPort, bool muted)
{
    if (!voice.active || !IsValidPort(remotePort) || !IsValidPort(localPort)) {
        return;
    }
    if (qcOnlineVoice::sRemoteTalker* talker = voice.Find(console, remotePort)) {
        talker->muted[localPort] = muted ? 1 : 0;
        voice.ApplyRouting(*talker);
    }
}

// Tells whether a local port hears a remote talker at this moment: the talker must be speaking as
// well as unmuted.
bool qcClientOnlineManagerXbox::IsTalkerAudible(u8 console, u8 remotePort, u8 localPort)
{
    if (!voice.active || !IsValidPort(localPort)) {
        return false;
    }
    const qcOnlineVoice::sRemoteTalker* talker = voice.Find(console, remotePort);
    if (talker == nullptr || !voice.engine->IsRemoteTalking(talker->id)) {
        return false;
    }
    // Through speakers everyone hears the same sound, so a mute by one port silences the talker
    // for all. With muted[2] set, port 0 gets false here but true when communicators are used.
    if (voice.speaker_mode != 0) {
        for (u32 port = 0; port < 4; ++port) {
            if (talker->muted[port] != 0 || talker->remote_muted[port] != 0) {
                return false;
            }
        }
        return true;
    }
    return talker->muted[localPort] == 0 && talker->remote_muted[localPort] == 0;
}

bool qcClientOnlineManagerXbox::IsLocalTalking(u8 port)
{
    return voice.active && voice.engine->IsLocalTalking(port);
}

// Needs a client, permission to talk and a plugged communicator together; a communicator on a port
// without permission does not count.
bool qcClientOnlineManagerXbox::GetVoicePortState(u8 port)
{
    return client != nullptr && IsValidPort(port) && voice_allowed[port] && communicator_inserted[port];
}

// Keys are compared exactly. An unknown key returns false and leaves the port's stored mask name
// and the engine unchanged.
bool qcClientOnlineManagerXbox::SetVoiceMask(const FcString& key, u8 port)
{
    if (!voice.active || !IsValidPort(port)) {
        return false;
    }
    for (const sVoiceMask& mask : kVoiceMasks) {
        if (std::strcmp(key.GetChars(), mask.key) != 0) {
            continue;
        }
        MaskParameters parameters;
        for (int i = 0; i < 4; ++i) {
            parameters.p[i] = mask.p[i];
        }
        voice_mask_names[port] = key;
        return voice.engine->SetVoiceMask(port, parameters) >= 0;
    }
    return false;
}

const FcString* qcClientOnlineManagerXbox::GetVoiceMaskName(u8 port) const
{
    return IsValidPort(port) ? &voice_mask_names[port] : nullptr;
}

// Mode 0 routes voice to communicators and mode 1 to the speakers; other values are ignored. After
// a change every talker is routed again, since audibility depends on the mode.
void qcClientOnlineManagerXbox::SetVoiceThroughSpeakers(u8 mode)
{
    if (!voice.active) {
        return;
    }
    if (mode == 0) {
        voice.speaker_mode = 0;
        voice.ApplyAll();
    } else if (mode == 1) {
        // Speakers carry voice to everyone in the room: not while a
        // signed-in account may not hear it.
        for (const qsOnlinePlayerInfo& player : logged_on_players) {
            // Guests are not examined. One signed-in account without voice permission is enough to
            // refuse, and the mode and routing then stay as they were.
            if (player.guest == 0 && player.voice_allowed == 0) {
                return;
            }
        }
        voice.speaker_mode = 1;
        voice.ApplyAll();
    }
}

// Hands the whole queue to the server connection in one list under this console's number.
void qcClientOnlineManagerXbox::SendQueuedVoice()
{
    qiVoiceSession* session = VoiceSession();
    qiServerConnection* server = session != nullptr ? session->GetVoiceServer() : nullptr;
    if (server != nullptr) {
        qsVoicePacketList list;
        list.packets = voice_packets;
        server->SendVoiceData(session->GetVoiceConsole(), list);
    }
    // Cleared even when there is no server, so old speech is not sent once one appears. The timer
    // restarts so the next period counts from this send.
    voice_packets.count = 0;
    voice_send_timer = 0.0f;
}

// Sending is held back in the front end, while capture goes on filling the queue.
bool qcClientOnlineManagerXbox::CanSendVoice() const
{
    const qiVoiceSession* session = VoiceSession();
    return session != nullptr && session->GetVoiceClientState() != qiClientConnection::kStateFrontEnd;
}

// Queues one packet captured on a local port. Packets of another size, from a port without
// permission, or at a time when the session does not allow voice are dropped.
void qcClientOnlineManagerXbox::OnLocalChatData(std::uint32_t port, const std::uint8_t* data, std::uint32_t size)
{
    if (!IsValidPort(port) || size != qsVoicePacket::kDataBytes || !voice_allowed[port] || !IsVoiceAllowedNow()) {
        return;
    }
    voice_packet_staging.player = static_cast<u8>(port);
    std::memcpy(voice_packet_staging.data, data, qsVoicePacket::kDataBytes);
    // Held back, the queue keeps the newest packets.
    if (voice_packets.count >= kMaxHeldPackets) {
        // At 100 packets the oldest is removed by moving the rest down one place; the count falls
        // to 99 and the new packet makes it 100 again, still in order of capture.
        for (u32 i = 1; i < voice_packets.count; ++i) {
            voice_packets[i - 1] = voice_packets[i];
        }
        --voice_packets.count;
    }
    voice_packets.Add(voice_packet_staging);
    // While sending is possible the queue goes out at 20, so the limit of 100 is met only when
    // packets are held back. After a hold, the next packet can send the whole backlog in one list.
    if (CanSendVoice() && voice_packets.count >= kSendCount) {
        SendQueuedVoice();
    }
}

// Passes another console's packets to the engine and lowers the music first when voice plays
// through the speakers.
void qcClientOnlineManagerXbox::ReceiveVoicePackets(u8 console, const FcArray<qsVoicePacket>* packets)
{
    if (!voice.active || packets == nullptr || !IsVoiceAllowedNow()) {
        return;
    }
    // Lowers only music that is louder than the lowered level, so a player who keeps it quieter is
    // left alone. The player's levels must be saved before the two SetVolume calls, or there would
    // be nothing right to restore.
    if (FiSoundDevice* device = GetSoundDevice();
        device != nullptr && voice.speaker_mode != 0 && device->GetVolume(kVolumeMusic) > ducked_music_volume) {
        ReadPlayerVolumes();
        device->SetVolume(kVolumeMusic, ducked_music_volume);
        device->SetVolume(kVolumeSpeech, ducked_speech_volume);
        m_voiceDucked = true;
    }
    // Restarted with each accepted delivery, so the music returns only after a full restore period
    // without one, not between packets of the same speech.
    volume_restore_timer = 0.0f;
    for (const qsVoicePacket& packet : *packets) {
        // A port out of range or a console whose talkers are not registered
        // names no talker of this engine.
        if (!IsValidPort(packet.player) || voice.Find(console, packet.player) == nullptr) {
            continue;
        }
        voice.engine->SubmitRemoteData(Talker(console, packet.player), packet.data, qsVoicePacket::kDataBytes);
    }
}

// Runs the engine and both voice timers once a frame.
void qcClientOnlineManagerXbox::UpdateVoice(float seconds)
{
    if (!voice.active) {
        return;
    }
    voice.engine->Process(seconds);
    if (!voice.active) {
        return; // a callback stopped it
    }
    // Runs on even while the queue is empty or held, so the first packet after a quiet spell need
    // not wait a full period.
    voice_send_timer += seconds;
    if (voice_packets.count != 0 && CanSendVoice() && voice_send_timer > kSendPeriod) {
        SendQueuedVoice();
    }
    volume_restore_timer += seconds;
    if (volume_restore_timer > volume_restore_period && m_voiceDucked) {
        RestorePlayerVolumes();
        volume_restore_timer = 0.0f;
    }
    // Read every frame while nothing is lowered, so a volume the player has just changed is the
    // one restored after the next speech.
    if (!m_voiceDucked) {
        ReadPlayerVolumes();
    }
}

// Once a period, compares each remote player's mute state with the last state recorded for each
// local port, and acts only on the differences.
void qcClientOnlineManagerXbox::SyncVoiceMutes(float seconds)
{
    mute_sync_timer += seconds;
    if (mute_sync_timer <= kMuteSyncPeriod) {
        return;
    }
    mute_sync_timer = 0.0f;
    qiVoiceSession* session = VoiceSession();
    if (session == nullptr) {
        return;
    }
    qiServerConnection* server = session->GetVoiceServer();
    const u8 own = session->GetVoiceConsole();
    for (u32 slot = 0; slot < qiVoiceSession::kRemoteSlots; ++slot) {
        qiVoiceSession::sRemotePlayer remote;
        // Skips empty slots, this console's own players and ports that could not index a talker.
        if (!session->GetRemoteVoicePlayer(slot, remote) || remote.console == own || !IsValidPort(remote.port)) {
            continue;
        }
        for (const qsOnlinePlayerInfo& player : VoicePlayers()) {
            if (!IsValidPort(player.port)) {
                continue;
            }
            const u8 port = player.port;
            const bool muted = IsPlayerMuted(port, &remote.online_id);
            // A mark of 1 with the player still muted sends nothing; once the player is unmuted
            // the two differ, the unmute is applied and sent, and the mark becomes 0.
            if (muted == (voice_mute_marks[slot][port] != 0)) {
                continue;
            }
            // The engine is updated even without a server; only the message to the other console
            // depends on one.
            SetTalkerMuted(remote.console, remote.port, port, muted);
            if (server != nullptr) {
                server->SendVoiceMute(own, remote.console, port, remote.port, muted);
            }
            voice_mute_marks[slot][port] = muted ? 1 : 0;
        }
    }
}

// Handles a communicator plugged in (event 0) or pulled out (any other value): records it, tells
// the server and the session, then picks speakers or communicators for output.
void qcClientOnlineManagerXbox::OnCommunicator(std::uint32_t port, std::uint32_t event)
{
    if (!IsValidPort(port)) {
        return;
    }
    const bool inserted = event == 0;
    communicator_inserted[port] = inserted;
    // Only ports allowed to talk are counted, so a communicator on another port does not turn the
    // speakers off. The count is not taken below zero.
    if (voice_allowed[port]) {
        if (inserted) {
            ++communicator_count;
        } else if (communicator_count > 0) {
            --communicator_count;
        }
    }
    qiVoiceSession* session = VoiceSession();
    qiServerConnection* server = session != nullptr ? session->GetVoiceServer() : nullptr;
    if (voice_allowed[port]) {
        // The same choice as VoicePlayers, repeated because the entries are written here and that
        // method returns a const list. Keep the two in step.
        FcArray<qsOnlinePlayerInfo>& players =
            (IsSystemLinkRace(client) || !IsLoggedOn()) ? offline_players : logged_on_players;
        for (qsOnlinePlayerInfo& player : players) {
            if (player.port != port || player.voice_allowed == 0 || player.guest != 0) {
                continue;
            }
            player.communicator = inserted ? 1 : 0;
            if (session != nullptr && server != nullptr) {
                server->SendCommunicatorState(session->GetVoiceConsole(), static_cast<u8>(port), inserted);
            }
            // A new communicator gets the port's current mutes at once, without waiting for
            // SyncVoiceMutes. Setting the marks to 1 keeps the next sync from sending them again.
            if (inserted && session != nullptr) {
                for (u32 slot = 0; slot < qiVoiceSession::kRemoteSlots; ++slot) {
                    qiVoiceSession::sRemotePlayer remote;
                    if (!session->GetRemoteVoicePlayer(slot, remote) || !IsPlayerMuted(static_cast<u8>(port), &remote.online_id)) {
                        continue;
                    }
                    SetTalkerMuted(remote.console, remote.port, static_cast<u8>(port), true);
                    if (server != nullptr) {
                        server->SendVoiceMute(session->GetVoiceConsole(), remote.console, static_cast<u8>(port),
                                              remote.port, true);
                    }
                    voice_mute_marks[slot][port] = 1;
                }
            }
            // Finds the session's record of this player by both account and port, so another local
            // player's record is not changed.
            for (u32 slot = 0; session != nullptr && slot < qiVoiceSession::kLocalSlots; ++slot) {
                qiVoiceSession::sLocalPlayer local;
                if (!session->GetLocalVoicePlayer(slot, local) || local.online_id != player.user_id ||
                    local.port != port) {
                    continue;
                }
                // Works on a copy of the record, so its other fields go back to the session and
                // the server unchanged.
                qsPlayerInfo record = local.info;
                record.communicator1 = player.communicator;
                record.communicator2 = player.voice_allowed == 0 ? 1 : 0;
                session->SetLocalVoicePlayerInfo(slot, record);
                if (server != nullptr) {
                    server->SetPlayerInfo(local.player, record);
                }
            }
            // Presence belongs to the online service, so offline and system-link players publish
            // none.
            if (IsLoggedOn() && !IsSystemLinkRace(client)) {
                PublishPresence(port, PresenceFlagsOf(player));
            }
        }
    }
    communicator_count = communicator_count > 4 ? 4 : communicator_count;
    // One counted communicator is enough to leave the speakers. Music is then no longer lowered
    // for voice, so the player's levels return at once and not after the restore period.
    if (communicator_count != 0) {
        SetVoiceThroughSpeakers(0);
        if (m_voiceDucked) {
            RestorePlayerVolumes();
        }
    } else {
        SetVoiceThroughSpeakers(1);
    }
}
