/*
 * Joins a race that another process hosts, as one network console with its own local players,
 * drives those players and prints the results. Run builds the console, calls Start once and then
 * Step at about the pace of real time until the run is over. The notification methods mostly
 * record what they are told in m_players, m_keyframe and a few flags. Step reads those flags after
 * it polls the link and sends the answers. When a client session is in use, it gives the answers
 * instead and Step only follows along. A run ends by results, a refusal, a timeout, a track that
 * does not load or a lost link.
 */
#include "tools/racesim/RemoteConsole.h"
#include "tools/racesim/SessionConsole.h"
#include "tools/racesim/ResultsTable.h"

#include "core/maths/FcQuaternion.h"
#include "platform/kernel/CycleSource.h"
#include "platform/kernel/Language.h"
#include "platform/net/NetEndpoint.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"
#include "server/race/qcServer.h"
#include "server/race/qiPlayer.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qsVoicePacketList.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <new>
#include <vector>

namespace {

constexpr const char* kProgram = "racesim";
// Race seconds before a forging console sends its forged requests: early,
// since a test server races many times faster than this console's own clock
// runs on a busy machine, and a short race may be over within a few of its
// seconds.
constexpr double kForgeAfter = 0.25;
// Seconds between two searches for the host's session.
constexpr double kSearchAgain = 0.5;

}  // namespace

// The callbacks capture settings and joining by reference, so both must outlive the parsing of the
// options.
void RemoteConsole::AddOptions(platform::ProgramOptions& options, sSettings& settings, bool& joining)
{
    options.AddValue("join", "ADDRESS",
                     "join the race hosted at ADDRESS (A.B.C.D) over system link\ninstead of racing alone",
                     [&](const std::string& value, std::string& why) {
                         std::uint32_t address = 0;
                         if (!platform::ParseIpv4(value, address)) {
                             why = "an IPv4 address A.B.C.D is wanted";
                             return false;
                         }
                         // The parsed number serves only as a check; the text itself is kept,
                         // because the search and the messages use it.
                         settings.join = value;
                         joining = true;
                         return true;
                     });
    options.AddValue("join-wait", "SECONDS",
                     "with --join: seconds to find and join the session before giving\nup, above 0 and at most 3600 "
                     "(default: 10)",
                     platform::ProgramOptions::PositiveSeconds(kMaxJoinWait, settings.join_wait));
    options.AddValue("session", "NAME", "with --join: the session to join (default: the first found)",
                     [&](const std::string& value, std::string&) {
                         settings.session = value;
                         return true;
                     });
    options.AddValue("players", "N", "with --join: the console's local players, 1 to 4 (default: 1)",
                     platform::ProgramOptions::WholeNumber(1, kMaxLocalPlayers, settings.players));
    options.AddFlag("forge",
                    "with --join: once racing, also ask in others' names (another\nconsole's player, the host's "
                    "LeaveRace, AbortRace, EndRace)",
                    settings.forge);
}

RemoteConsole::RemoteConsole(std::FILE* out) : m_out(out)
{
    state = kStateFrontEnd;
}

// The client loses its server pointer before Stop, so stopping it cannot call through the link.
// The client is deleted only after the link is destroyed, since the link was handed a pointer to
// it by SetClient. Members are null when Start returned early, hence the checks.
RemoteConsole::~RemoteConsole()
{
    m_proxyTrace.reset();
    if (m_client != nullptr) {
        m_client->server = nullptr;
        m_client->Stop();
    }
    if (m_link != nullptr) {
        m_link->StopNetwork();
        m_link->Destroy();
    }
    delete m_client;
    UnloadTrack();
}

void RemoteConsole::Trace(const char* format, ...)
{
    if (!m_settings.trace) {
        return;
    }
    std::fprintf(m_out, "%9.3f  ", m_time);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_out, format, args);
    va_end(args);
    std::fputc('\n', m_out);
}

// On failure returns false with error set and leaves whatever was already made in place; the
// destructor releases it, so the caller has only to delete the console.
bool RemoteConsole::Start(const sSettings& settings, FcString& error)
{
    m_settings = settings;
    if (!m_content.Mount(settings.content, error)) {
        error = FcString("content folder ") + error;
        return false;
    }
    if (!settings.trace_proxies.empty()) {
        m_proxyTrace.reset(new (std::nothrow) ProxyTrace());
        // Open fills in error itself, so only a failed allocation needs a message here.
        if (m_proxyTrace == nullptr || !m_proxyTrace->Open(settings.trace_proxies, error)) {
            if (m_proxyTrace == nullptr) {
                error = "out of memory for the proxy trace";
            }
            return false;
        }
    }
    GetLocalisedStringRegistry().LoadLanguage(platform::GetLanguage());
    // Probes go to the host's address unless the network settings say
    // otherwise.
    platform::PlatformSettings& values = platform::PlatformSettings::Instance();
    if (!values.Has("net-discovery")) {
        values.Set("net-discovery", settings.join);
    }
    m_link = qcRemoteServerConnection::Create();
    if (m_link == nullptr) {
        error = "out of memory for the connection";
        return false;
    }
    if (settings.session_console) {
        m_client = new (std::nothrow) SessionConsole(*this, this);
        if (m_client == nullptr) {
            error = "out of memory for the client session";
            return false;
        }
        // The session gets its server before it starts, and the link gets its receiver before
        // StartNetwork further down, so both ends are in place once the network runs.
        m_client->server = m_link;
        m_client->Start(nullptr);
        m_link->SetClient(m_client);
    } else {
        m_link->SetClient(this);
    }
    if (!m_link->StartNetwork()) {
        error = FcString("the network device could not be started (to join ") + settings.join.c_str() + ")";
        return false;
    }
    if (!m_link->GetDevice()->StartSearch(FcString(settings.join.c_str()))) {
        error = FcString("no search for sessions at ") + settings.join.c_str();
        return false;
    }
    std::fprintf(m_out, "racesim: looking for a session at %s\n", settings.join.c_str());
    return true;
}

// Takes the first found session that matches, or simply the first when no name was asked for, and
// stores it as the link's target. Step stops searching as soon as that target has a name. The list
// belongs to the caller, so it is deleted here whether or not anything matched.
void RemoteConsole::FindSession()
{
    FcList<FsFoundSession>* found = m_link->GetFoundSessions();
    if (found == nullptr) {
        return;
    }
    for (auto* node = found->head; node != nullptr; node = node->Next()) {
        std::string name;
        // Stops at a zero unit or after kNameUnits, so a name that fills its whole field needs no
        // terminator.
        for (u32 i = 0; i < FsFoundSession::kNameUnits && node->value.name[i] != 0; ++i) {
            name += static_cast<char>(node->value.name[i] < 128 ? node->value.name[i] : '?');
        }
        if (m_settings.session.empty() || name == m_settings.session) {
            qsSessionTarget& target = m_link->GetTarget();
            target.kind = 0;
            target.name = FcUnicodeString::FromString(FcString(name.c_str()));
            std::fprintf(m_out, "racesim: joining session \"%s\"\n", name.c_str());
            break;
        }
    }
    delete found;
}

// One frame of fixed length dt. The link is polled first, so the answers and inputs sent below
// rest on the newest notifications. A leave that was sent in one frame gets one more poll in the
// next, and only then does the run end.
void RemoteConsole::Step()
{
    const FsFrameTime frame = FsFrameTime::FromSeconds(m_settings.dt);
    m_time += m_settings.dt;
    // Race time runs only between StartRace and the results, while m_time also counts the search,
    // the join and the loading.
    if (m_racing) {
        m_raceTime += m_settings.dt;
    }
    if (m_leaveSent) {
        // The LeaveRace went out with the last frame.
        m_link->Poll(frame);
        m_over = true;
        return;
    }
    m_link->Poll(frame);
    // A lost link or a return to the lobby sets m_over from a notification, and nothing more may
    // be sent after that.
    if (m_over) {
        return;
    }
    // Checked ahead of the deadline, so a full session is reported as such and not as a host that
    // could not be found.
    if (!m_accepted && m_link->WasRefused()) {
        m_failure = "the session at " + m_settings.join + " is full: its host refused this console";
        m_over = true;
        return;
    }
    // The deadline counts frame time from the first Step and applies until the host accepts. With
    // dt at 1/60 and a wait of 10 seconds it falls after about 600 frames.
    if (!m_accepted && m_time >= m_settings.join_wait) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "no session joined at %s in %g s: is a host running there (qvserver, or racesim --host) with "
                      "room for a console? On one machine each console needs an address of its own (--net-address "
                      "127.0.0.N), and --join takes the host's; --join-wait gives it longer",
                      m_settings.join.c_str(), m_settings.join_wait);
        m_failure = text;
        m_over = true;
        return;
    }
    if (!m_link->IsConnected() && m_link->GetTarget().name.IsEmpty() && !m_link->HasGivenUp()) {
        FindSession();
        // A search probes a few times only: the host may not have been up.
        m_searchTime += m_settings.dt;
        // The name is tested again because FindSession may have just chosen a target, and then the
        // search must not be restarted. At dt 1/60 a fruitless search starts afresh about every 30
        // frames.
        if (m_link->GetTarget().name.IsEmpty() && m_searchTime >= kSearchAgain) {
            m_searchTime = 0.0;
            FiNetworkDeviceClient* device = m_link->GetDevice();
            device->StopSearch();
            device->StartSearch(FcString(m_settings.join.c_str()));
        }
    }
    if (m_client != nullptr) {
        // The session gives its own answers, and leaves the race on the
        // frame its results come.
        m_loadPending = false;
        m_readyPending = false;
        m_client->Update(frame, frame);
        // Marks the leave as sent without sending one, since the session does that itself; the
        // next Step then polls once more and ends the run.
        if (m_resultsReceived && !m_leaveSent) {
            m_leaveSent = true;
        }
    }
    // LoadTrack only raises the flag, and the reply goes out from here, outside the notification.
    // The flag drops before the call, so a notification that arrives during the call can raise it
    // again.
    if (m_loadPending) {
        m_loadPending = false;
        m_link->TrackLoaded(m_index);
    }
    if (m_readyPending) {
        m_readyPending = false;
        m_link->ReadyToStart(m_index);
    }
    if (m_racing && m_proxyTrace != nullptr) {
        m_proxyTrace->Frame(m_raceTime, m_settings.dt);
    }
    if (m_racing) {
        DriveLocalPlayers();
        if (m_settings.forge && !m_forged && m_raceTime >= kForgeAfter) {
            Forge();
        }
    }
    // With the client session m_leaveSent is already true here, so LeaveRace is not sent a second
    // time.
    if (m_resultsReceived && !m_leaveSent) {
        m_leaveSent = true;
        m_link->LeaveRace(m_index);
    }
    // The limit covers the whole run, joining included. It sets no failure text, so Run still
    // calls PrintResults, which says there are none, and exits with 1.
    if (m_time >= m_settings.seconds && !m_resultsReceived) {
        std::fprintf(m_out, "racesim: no results after %.0f s\n", m_settings.seconds);
        m_over = true;
    }
}

// True for a human player that this connection owns. Until the host accepts, m_index has no
// meaning, hence the m_accepted test. The bound on the local number matters to callers, which use
// it to index m_shadows and m_drivers.
bool RemoteConsole::IsMine(const sPlayer& player) const
{
    return player.present && m_accepted && player.owner == m_index && player.control == qiPlayer::kControlHuman &&
           player.local < m_settings.players;
}

void RemoteConsole::DriveLocalPlayers()
{
    if (!m_haveKeyframe) {
        return;
    }
    const FsFrameTime frame = FsFrameTime::FromSeconds(m_settings.dt);
    FcArray<qsPlayerInput> inputs;
    for (u32 p = 0; p < 8; ++p) {
        const sPlayer& player = m_players[p];
        // A slot of 255 means the player has no blade in the keyframe; the bound rejects that
        // along with any index past the keyframe's array.
        if (!IsMine(player) || player.slot >= qsServerKeyframe::kMaxBlades) {
            continue;
        }
        qcBladeSim* shadow = m_shadows[player.local];
        if (shadow == nullptr) {
            continue;
        }
        // The blade as the latest keyframe shows it.
        const qsBladeState& seen = m_keyframe.blades[player.slot];
        shadow->orientation = seen.orientation;
        shadow->velocity = seen.velocity;
        shadow->SetPosition(seen.position);
        // The blade's up direction is the world's up, (0, 1, 0), turned by the orientation just
        // received.
        FcQuaternion::RotateVector(shadow->up_direction, {0.0f, 1.0f, 0.0f}, seen.orientation);
        CentreLineDriver& driver = m_drivers[player.local];
        // Think works on the driver's own yoke, so the same yoke is read back below as the input
        // to send.
        driver.Think(*shadow, frame, driver.GetYoke());
        qsPlayerInput input;
        // The input carries the session-wide player number, not the local one used for the shadow
        // and the driver.
        input.player = static_cast<u8>(p);
        input.yoke = driver.GetYoke();
        inputs.Add(input);
    }
    if (inputs.count != 0) {
        m_link->SendInputs(inputs, m_settings.dt);
    }
}

// Sends requests that this console has no right to make, to exercise how the race server treats
// them. m_forged is set first, so this happens once per run.
void RemoteConsole::Forge()
{
    m_forged = true;
    // 255 stands for no one found. The search takes the lowest numbered human player of another
    // connection; AI players do not count.
    u8 other = 255;
    for (u32 p = 0; p < 8 && other == 255; ++p) {
        const sPlayer& player = m_players[p];
        if (player.present && player.control == qiPlayer::kControlHuman && player.owner != m_index) {
            other = static_cast<u8>(p);
        }
    }
    std::fprintf(m_out, "racesim: forging requests as connection 0 and for player %u\n", other);
    if (other != 255) {
        m_link->RetirePlayer(other);
        m_link->RemovePlayer(other);
        m_link->TogglePause(other);
        m_link->RespawnPlayer(other);
        m_link->AbortRace(other);
        m_link->RespawnPlayerSegmentsAway(other, 3);
    }
    // These go out even when no other human player was found.
    m_link->LeaveRace(0);
    m_link->EndRace(0);
    m_link->RetirePlayer(0);
    m_link->AbortRace(0);
}

// Shadows go before the server track because they were attached to it by SetTrack. Every pointer
// and the held flag are cleared, so a second call does nothing; LoadTrack and the destructor both
// rely on that.
void RemoteConsole::UnloadTrack()
{
    for (qcBladeSim*& shadow : m_shadows) {
        if (shadow != nullptr) {
            shadow->Destroy();
            shadow = nullptr;
        }
    }
    if (m_serverTrack != nullptr) {
        m_serverTrack->Destroy();
        m_serverTrack = nullptr;
    }
    if (m_commonTrackHeld) {
        m_commonTrackHeld = false;
        ReleaseCommonTrack();
    }
}

// The index and the accepted flag are set before any player is offered, since IsMine needs both to
// recognise the players when they are announced.
void RemoteConsole::ConnectToServer(u8 connection)
{
    m_index = connection;
    m_accepted = true;
    SetConnectionEstablished(true);
    std::fprintf(m_out, "racesim: joined as connection %u\n", connection);
    // The session joined the race server itself and offers its players.
    if (m_client == nullptr) {
        m_link->ConnectClient(connection, this);
    }
    state = kStateLobby;
    for (u32 i = 0; i < m_settings.players; ++i) {
        qsPlayerInfo info;
        // The choice depends only on seed, connection and local number, so a run can be repeated.
        // Seed 1, connection 2 and local player 1 give 5 + 6 + 7 = 18, taken modulo
        // kCharacterCount.
        info.character = (m_settings.seed * 5u + connection * 3u + i * 7u) % kCharacterCount;
        char name[32];
        std::snprintf(name, sizeof name, "Console %u.%u", connection, i);
        info.name = name;
        if (m_client != nullptr) {
            m_client->AddLocalPlayer(true, static_cast<u8>(i), i, info.name, info.online_id, info.character);
        } else {
            m_link->AddPlayer(connection, static_cast<u8>(i), i, info);
        }
    }
}

void RemoteConsole::ResetToFrontEnd()
{
    std::fprintf(m_out, "racesim: the link to the host is lost\n");
    state = kStateFrontEnd;
    m_lost = true;
    m_over = true;
}

void RemoteConsole::ConnectionAdded(u8 connection)
{
    Trace("ConnectionAdded %u", connection);
}

void RemoteConsole::ConnectionRemoved(u8 connection)
{
    // Always said: a console that goes mid-race is news.
    std::fprintf(m_out, "racesim: console %u left the session\n", connection);
}

void RemoteConsole::PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 port, const qsPlayerInfo& info, u8 control,
                                u32 playerState)
{
    Trace("PlayerAdded player %u owner %u local %u port %u character %u %s state %u", player, owner, localPlayer,
          port, info.character, control == qiPlayer::kControlHuman ? "human" : "AI", playerState);
    // Player numbers index m_players, which holds eight, so a larger one is traced and then
    // dropped.
    if (player >= 8) {
        return;
    }
    sPlayer& p = m_players[player];
    // Starts from a blank record, so that no lap, place or slot of an earlier player with this
    // number survives.
    p = sPlayer();
    p.present = true;
    p.info = info;
    p.owner = owner;
    p.local = localPlayer;
    p.control = control;
    p.state = playerState;
    // Only this console's own players are made ready, and one that is announced as ready already
    // is not reported again.
    if (IsMine(p) && playerState != qiPlayer::kStateReady) {
        m_link->SetPlayerState(player, qiPlayer::kStateReady);
    }
}

void RemoteConsole::PlayerRejected(u8 localPlayer)
{
    std::fprintf(m_out, "racesim: local player %u was refused (the session is full)\n", localPlayer);
}

void RemoteConsole::PlayerRemoved(u8 player, float)
{
    Trace("PlayerRemoved player %u", player);
    if (player < 8) {
        // The rest of the record stays, so present has to be tested before any other field is
        // used.
        m_players[player].present = false;
    }
}

void RemoteConsole::PlayerInfoChanged(u8 player, const qsPlayerInfo& info)
{
    if (player < 8) {
        m_players[player].info = info;
    }
}

// Replaces any earlier track with the one the host names. On success the reply is left to Step; on
// failure the console leaves, and the next Step ends the run with m_failure as the reason.
void RemoteConsole::LoadTrack(const FcString& track, u8 laps)
{
    Trace("LoadTrack %s laps %u", track.GetChars(), laps);
    std::fprintf(m_out, "racesim: race on %s, %u laps\n", track.GetChars(), laps);
    m_lapCount = laps;
    m_track = track;
    UnloadTrack();
    // The track's AI sections guide the driver.
    sTrackParts parts;
    FcString error;
    // The global LoadTrack is named with its scope, as this method would hide it. The common track
    // is marked as held only on success, which keeps its release in UnloadTrack in balance.
    if (::LoadTrack(track, qcServerTrack::GetStaticClass(), nullptr, parts, error)) {
        m_commonTrackHeld = true;
        m_serverTrack = parts.server_track;
        // Only the server track is needed for steering, so a client track that came with it is
        // destroyed at once.
        if (parts.client_track != nullptr) {
            parts.client_track->Destroy();
        }
    } else {
        // No track, nothing to race on: reporting it loaded would hold the
        // host's start (and every console) for ever. The console leaves the
        // session, as the game does, and the run ends with the reason.
        m_failure = std::string("the host's track \"") + track.GetChars() + "\" does not load here: " +
                    error.GetChars();
        // Clears the session's own pending reply, which would otherwise still report the track as
        // loaded.
        if (m_client != nullptr) {
            m_client->load_reply_pending = false;
        }
        m_loadPending = false;
        if (!m_leaveSent) {
            m_leaveSent = true;
            m_link->LeaveRace(m_index);
        }
        return;
    }
    state = kStateTrackLoaded;
    m_loadPending = true;
}

void RemoteConsole::UpdateCountdown(float progress)
{
    // Only the tick at exactly zero is traced; the others would flood the output.
    if (progress == 0.0f) {
        Trace("UpdateCountdown 0");
    }
}

void RemoteConsole::PlaceOnGrid(u8 player, const FcVector&, const FcQuaternion&, u32 place, bool start)
{
    Trace("PlaceOnGrid player %u place %u start %u", player, place, start ? 1u : 0u);
}

void RemoteConsole::RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions)
{
    Trace("RaceInitialised blades %u positions %u", keyframe.blade_count, positions.count);
    if (m_proxyTrace != nullptr) {
        m_proxyTrace->Initialise(keyframe);
    }
    // The keyframes hold the racing blades in player order.
    u8 slot = 0;
    for (sPlayer& p : m_players) {
        // Spectators and absent players get 255 and use up no slot. With players 0, 1 and 3
        // present and 1 a spectator, player 0 gets slot 0 and player 3 gets slot 1.
        p.slot = p.present && p.state != qiPlayer::kStateSpectator && slot < keyframe.blade_count ? slot++ : 255;
    }
    m_keyframe = keyframe;
    m_haveKeyframe = true;
    for (u32 i = 0; i < 8; ++i) {
        const sPlayer& p = m_players[i];
        // A local player keeps a shadow it already has. Without a loaded track none is made, and
        // DriveLocalPlayers then passes over that player.
        if (!IsMine(p) || p.slot == 255 || m_serverTrack == nullptr || m_shadows[p.local] != nullptr) {
            continue;
        }
        qcBladeSim* shadow = qcBladeSim::Create();
        if (shadow == nullptr) {
            continue;
        }
        shadow->position = keyframe.blades[p.slot].position;
        shadow->orientation = keyframe.blades[p.slot].orientation;
        shadow->SetTrack(m_serverTrack);
        m_shadows[p.local] = shadow;
        // Spreads the players over four lanes: player numbers 0 to 3 give -0.05, -0.017, 0.017 and
        // 0.05, and player 4 shares the lane of player 0.
        m_drivers[p.local].lane = (static_cast<float>(i % 4) - 1.5f) * 4.0f / 120.0f;
    }
    state = kStateIntro;
    m_readyPending = true;
}

// m_racing starts the race clock, the steering and the per-frame proxy trace in Step.
void RemoteConsole::StartRace()
{
    Trace("StartRace");
    state = kStateRacing;
    m_racing = true;
}

void RemoteConsole::RaceResults(float serverTime, const FcArray<u8>& places)
{
    Trace("RaceResults at %.3f places %u", static_cast<double>(serverTime), places.count);
    // A console that joined while a race was on waits for the next one: the
    // results of a race it never loaded are not its own.
    if (m_track.IsEmpty()) {
        return;
    }
    // The places are in player order, over the players that raced.
    u32 k = 0;
    // The list is packed, so it is walked with its own index. If players 0 and 3 raced and the
    // list is 2, 1, player 0 gets place 2 and player 3 gets place 1. A short list leaves the
    // remaining places as they were.
    for (sPlayer& p : m_players) {
        if (p.present && p.state != qiPlayer::kStateSpectator && k < places.count) {
            p.place = places[k++];
        }
    }
    // A copy is kept because players may still be removed or changed before PrintResults runs.
    for (u32 i = 0; i < 8; ++i) {
        m_results[i] = m_players[i];
    }
    m_resultsReceived = true;
    m_resultsTime = serverTime;
    m_racing = false;
}

void RemoteConsole::ReturnToLobby()
{
    Trace("ReturnToLobby");
    state = kStateLobby;
    m_racing = false;
    // A return to the lobby without results does not end the run; the console goes on waiting
    // until the time limit.
    if (m_resultsReceived) {
        m_over = true;
    }
}

void RemoteConsole::PlayerStateChanged(u8 player, u32 playerState)
{
    Trace("PlayerStateChanged player %u state %u", player, playerState);
    if (player < 8) {
        m_players[player].state = playerState;
    }
}

void RemoteConsole::UpdateKeyframe(const qsServerKeyframe& keyframe)
{
    m_keyframe = keyframe;
    m_haveKeyframe = true;
    if (m_proxyTrace != nullptr) {
        m_proxyTrace->Receive(keyframe);
    }
    // Counts only these updates, not the keyframe that came with RaceInitialised.
    m_keyframes += 1;
}

void RemoteConsole::SetLapData(u8 player, const sLapData& lap)
{
    if (player < 8) {
        m_players[player].has_lap = true;
        m_players[player].lap = lap;
    }
}

void RemoteConsole::RaceFinished(u8 winner)
{
    Trace("RaceFinished winner %u", winner);
}

// Ignored: the printed places come from RaceResults alone.
void RemoteConsole::SetPlayerPosition(u8, u8) {}

void RemoteConsole::SetPaused(bool paused, u8 player)
{
    std::fprintf(m_out, "racesim: pause %u by player %u\n", paused ? 1u : 0u, player);
}

void RemoteConsole::ReceiveVoiceData(u8, const qsVoicePacketList&) {}

void RemoteConsole::SetVoiceMute(u8, u8, u8, bool) {}

void RemoteConsole::SetCommunicatorState(u8, u8, bool) {}

void RemoteConsole::SetLobbyTrack(u32 track, u32 value)
{
    Trace("SetLobbyTrack %u value %u", track, value);
}

FcString RemoteConsole::PilotName(const sPlayer& player) const
{
    return ResultsPilotName(player.info);
}

void RemoteConsole::PrintResults() const
{
    if (!m_resultsReceived) {
        std::fprintf(m_out, "no results: the race did not end\n");
        return;
    }
    const std::vector<u32> order = ResultsOrder(m_results);
    std::fprintf(m_out, "results at %.3f s (%s, %u laps):\n", static_cast<double>(m_resultsTime), m_track.GetChars(),
                 m_lapCount);
    std::fprintf(m_out, "  place  player  pilot              laps\n");
    for (u32 i : order) {
        const sPlayer& p = m_results[i];
        const ResultsPlace place(p.place);
        // A player without lap data, or with a negative lap count, is shown with 0 laps.
        std::fprintf(m_out, "  %5s  %6u  %-17s  %4d\n", place.text, i, PilotName(p).GetChars(),
                     p.has_lap ? std::max(p.lap.lap_count, 0) : 0);
    }
    std::fprintf(m_out, "keyframes %llu\n", static_cast<unsigned long long>(m_keyframes));
}

// Runs a whole session and returns the exit code: 0 only when results came, the proxy trace was
// written and standard output could be finished, otherwise 1.
int RemoteConsole::Run(const sSettings& settings)
{
    // Each line as it happens: others follow a console's progress.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    RemoteConsole* console = new (std::nothrow) RemoteConsole(stdout);
    if (console == nullptr) {
        std::fprintf(stderr, "%s: out of memory\n", kProgram);
        return 1;
    }
    FcString error;
    if (!console->Start(settings, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
        delete console;
        return 1;
    }
    // Real time: the host runs its own clock.
    while (!console->IsOver()) {
        console->Step();
        // The conversion drops the fraction, so a dt of 1/60 sleeps 16 ms. The time Step itself
        // takes is not subtracted.
        platform::SleepMs(static_cast<u32>(settings.dt * 1000.0f));
    }
    // Failure text, result flag and trace status are all fetched before the console is deleted,
    // because they are reported after it.
    const std::string failure = console->GetFailure();
    if (failure.empty()) {
        console->PrintResults();
    }
    const bool results = console->HasResults();
    // Closed explicitly, since the destructor would discard the trace without telling whether it
    // was written whole.
    const bool traced = console->m_proxyTrace == nullptr || console->m_proxyTrace->Close();
    delete console;
    if (!traced) {
        // Standard output is flushed first, so that the error comes after the progress lines when
        // both go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s: the proxy trace could not be written\n", kProgram,
                     settings.trace_proxies.c_str());
        return 1;
    }
    if (!failure.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", kProgram, failure.c_str());
        // The outcome is not checked because the exit code is 1 already.
        platform::FinishStandardOutput(kProgram);
        return 1;
    }
    if (!platform::FinishStandardOutput(kProgram)) {
        return 1;
    }
    return results ? 0 : 1;
}
