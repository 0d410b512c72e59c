#include "client/session/qcClient.h"

#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/qcCameraDirector.h"
#include "client/hud/qcRaceHud.h"
#include "client/input/qcInput.h"
#include "client/input/qiInputController.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "core/app/FiFramePump.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "gui/FrontEndTrackTable.h"
#include "gui/GameRegion.h"
#include "gui/qcGUI.h"
#include "gui/qcLoadingScreen.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qsVoicePacketList.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "server/race/qsPlayerInfo.h"
#include "services/input/FiInputController.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FcResourceSet.h"
#include "services/resource/FiResource.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "track/effects/qcVisorEffects.h"
#include "track/qcClientTrack.h"

#include <new>
#include <cstdio>
#include <cfloat>
#include <cstring>

FC_DEFINE_CLASS(qcClient, qiJoiningClient, GetGameModule)
{
    FC_FIELD(replay_sample_rate);
    FC_FIELD(p_track);
    FC_FIELD(hud_enabled);
    FC_FIELD(replay_controls_enabled);
    FC_FIELD(vis_enabled);
    FC_FIELD(post_enabled);
    FC_FIELD(video_capture_enabled);
}

namespace {

// How many clients have loaded their art in this run.
u32 s_hudArtLoads = 0;

template <typename T>
void DeleteOwned(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

void ClearLocalSlots(qsLocalPlayer (&slots)[qcClient::kLocalSlots])
{
    for (qsLocalPlayer& slot : slots) {
        slot = qsLocalPlayer{};
        slot.yoke.Reset();
        // A free slot is all zero, the control record included.
        slot.yoke = qcYoke{};
    }
}

}  // namespace

u32 qcClient::GetHudArtLoadCount()
{
    return s_hudArtLoads;
}

const char* GetPortraitName(u32 character)
{
    return GetPilotName(character);
}

qcClient::qcClient()
{
    state = kStateFrontEnd;
    for (qsLocalPlayer& slot : local_players) {
        slot.yoke.Reset();
        slot.view = {0, 0, 640, 480, 4.0f / 3.0f, 0.1f, 1000.0f, 0};
    }
    ClearLocalSlots(local_players);
    for (qsRaceResult& result : results) {
        result = qsRaceResult{};
    }
    standings_lines.SetCapacity(kPlayerSlots);
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        standings_lines.Add(qsRaceResult{});
    }
    send_list.SetCapacity(4);
    port_map.Init(3);
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->SetClient(this);
    }
}

qcClient::qcClient(const qcClient& other)
    : qiJoiningClient(other),
      FiProgressListener(other),
      qiRecentPlayerSession(other),
      replay_sample_rate(other.replay_sample_rate),
      p_track(other.p_track),
      hud_enabled(other.hud_enabled),
      replay_controls_enabled(other.replay_controls_enabled),
      vis_enabled(other.vis_enabled),
      post_enabled(other.post_enabled),
      video_capture_enabled(other.video_capture_enabled),
      pending_state(other.pending_state),
      started(other.started),
      own_connection(other.own_connection),
      server(other.server),
      local_server(other.local_server),
      app(other.app),
      previous_paused(other.previous_paused),
      paused(other.paused),
      dim_level(other.dim_level),
      pausing_player(other.pausing_player),
      pause_port(other.pause_port),
      connections(other.connections),
      hud_message_id(other.hud_message_id),
      hud_message(other.hud_message),
      hud_message_time(other.hud_message_time),
      input(other.input),
      local_player_count(other.local_player_count),
      session_player_count(other.session_player_count),
      followed_player(other.followed_player),
      time_trial_view(other.time_trial_view),
      send_list(other.send_list),
      lap_count(other.lap_count),
      pump(other.pump),
      load_count(other.load_count),
      load_word(other.load_word),
      keyframe_seen(other.keyframe_seen),
      replay(other.replay),
      time_trial_start(other.time_trial_start),
      time_trial(other.time_trial),
      settings(other.settings),
      replay_name(other.replay_name),
      replay_byte(other.replay_byte),
      attract(other.attract),
      replay_menu_port(other.replay_menu_port),
      recording(other.recording),
      sample_accumulator(other.sample_accumulator),
      last_server_time(other.last_server_time),
      replay_overlay(other.replay_overlay),
      frame_step(other.frame_step),
      countdown_display(other.countdown_display),
      menus(other.menus),
      unsaved_recording(other.unsaved_recording),
      track_resources(nullptr),  // owned: a copy never shares it
      radio_chatter(other.radio_chatter),
      radio_client(other.radio_client),
      track_name(other.track_name),
      prediction_track(other.prediction_track),
      standings_lines(other.standings_lines),
      revealed_count(other.revealed_count),
      reveal_fraction(other.reveal_fraction),
      board_top(other.board_top),
      board_hold(other.board_hold),
      board_skipped(other.board_skipped),
      finish_count(other.finish_count),
      winner_time(other.winner_time),
      recording_tail(other.recording_tail),
      playback_step_pending(other.playback_step_pending),
      prompt_byte(other.prompt_byte),
      prompt_title(other.prompt_title),
      prompt_message(other.prompt_message),
      prompt_lines(other.prompt_lines),
      port_map(other.port_map),
      logo(other.logo),
      stats_state(other.stats_state),
      restart_event(other.restart_event),
      trace_states(other.trace_states),
      resources_loaded(other.resources_loaded),
      save_replay(other.save_replay),
      replay_panel(other.replay_panel)
{
    for (u32 i = 0; i < kLocalSlots; ++i) {
        local_players[i] = other.local_players[i];
    }
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        players[i] = other.players[i];
        results[i] = other.results[i];
        finish_order[i] = other.finish_order[i];
        finished[i] = other.finished[i];
    }
    for (u32 i = 0; i < kPortraits; ++i) {
        portraits[i] = other.portraits[i];
    }
    for (u32 i = 0; i < 3; ++i) {
        prompt_open[i] = other.prompt_open[i];
    }
    owns_menus = false;
    stats_rows = other.stats_rows;
    stats_players = other.stats_players;
}

qcClient::~qcClient()
{
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->SetClient(nullptr);
    }
    if (track_resources != nullptr) {
        track_resources->Destroy();
        track_resources = nullptr;
    }
    // The menus this client made (a copy shares them and frees nothing).
    // Strings, arrays, maps, lists and texture references release
    // themselves.
    if (owns_menus) {
        DestroyRadioChatter();
        DeleteOwned(menus);
    }
    replay_panel.ReleaseTextures();
}

bool qcClient::Start(FiFramePump* framePump)
{
    started = false;
    ClearLocalSlots(local_players);
    // The controller set: "input.ini", or an empty default set.
    if (input != nullptr) {
        input->Destroy();
    }
    input = qcInput::LoadSettings();
    for (qcClientPlayer*& player : players) {
        player = nullptr;
    }
    started = true;
    paused = false;
    state = kStateStarted;
    pump = framePump;
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->SetClient(this);
    }
    return started;
}

void qcClient::Stop()
{
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->SetClient(nullptr);
    }
    if (p_track != nullptr || load_count != 0) {
        if (server != nullptr) {
            server->LeaveRace(own_connection);
        } else {
            ReturnToLobby();
        }
    }
    if (input != nullptr) {
        input->Destroy();
        input = nullptr;
    }
    if (recording != nullptr) {
        recording->Destroy();
        recording = nullptr;
    }
    // The ghost goes with the session (it takes itself off a loaded track).
    if (time_trial != nullptr) {
        time_trial->Destroy();
        time_trial = nullptr;
    }
    time_trial_start = false;
    // A player still waiting for the server's answer is in no player slot.
    for (qsLocalPlayer& slot : local_players) {
        if (slot.kind == qsLocalPlayer::kWaiting && slot.player != nullptr) {
            slot.player->Destroy();
            slot.player = nullptr;
        }
    }
    DestroyVisorEffects();
    ClearLocalSlots(local_players);
    for (qcClientPlayer*& player : players) {
        if (player != nullptr) {
            player->Destroy();
            player = nullptr;
        }
    }
    session_player_count = 0;
    local_player_count = 0;
    pump = nullptr;
    started = false;
}

void qcClient::ConnectToServer(u8 connection)
{
    own_connection = connection;
    SetConnectionEstablished(true);
    if (server != nullptr) {
        server->ConnectClient(connection, this);
    }
    local_server = GetLocalRaceServer() != nullptr;
    state = kStateLobby;
    // Without a front end a guest offers its pilot as soon as it joins.
    if (restart_event && !local_server && local_player_count == 0 && server != nullptr) {
        OfferLaunchPlayer();
    }
}

qcServer* qcClient::GetLocalRaceServer() const
{
    return CastObject<qcServer>(server);
}

void qcClient::ResetToFrontEnd()
{
    const bool loaded = p_track != nullptr || load_count != 0;
    if (loaded || (state >= kStateTrackLoaded && state <= kStateSavedReplay)) {
        if (app != nullptr && app->HostsRaceServer() && server != nullptr) {
            server->LeaveRace(own_connection);
        }
        // A server that cannot answer (the link went) leaves the race
        // loaded: it is unloaded here, so nothing of it stays behind.
        if (p_track != nullptr || load_count != 0) {
            ReturnToLobby();
        }
        for (u32 i = 0; i < kPlayerSlots; ++i) {
            if (players[i] != nullptr) {
                DropPlayer(static_cast<u8>(i));
            }
        }
    }
    own_connection = 0;
    load_count = 0;
    // The front end runs no session frames that would stop the pads.
    StopRumble();
    state = kStateFrontEnd;
    NoteState();
}

void qcClient::LoadHudArt()
{
    if (resources_loaded) {
        return;
    }
    LoadLoadingScreenArt();
    const u32 region = GetGameRegion();
    const char* logoFile = region == kRegionJapan || region == kRegionRestOfWorld
                               ? "graphics/gui/quintavale_eu_logo.fab"
                               : "graphics/gui/quintavale_logo.fab";
    logo = LoadResource(FiTextureImage::GetStaticClass(), logoFile);
    for (u32 i = 0; i < kPortraits; ++i) {
        const FcString name = FcString("graphics/hud/hud_") + GetPortraitName(i) + ".fab";
        portraits[i] = LoadResource(FiTextureImage::GetStaticClass(), name.GetChars());
    }
    menus = new (std::nothrow) qcInRaceMenus();
    replay_panel.LoadTextures();
    ++s_hudArtLoads;
    resources_loaded = true;
}

void qcClient::LoadLoadingScreenArt()
{
    qcLoadingScreen::Get().LoadArt();
}

void qcClient::DrawLoadingScreen(const FcString& caption, bool showTip, u32 tipBound)
{
    qcLoadingScreen::Get().Draw(caption, showTip, tipBound);
}

void qcClient::OnProgress(float)
{
    if (pump == nullptr) {
        return;
    }
    pump->PumpFrame();
    if (pump->BeginFrame()) {
        if (replay && attract) {
            DrawLoadingScreen("gui_loading", false, 1);
        } else {
            DrawLoadingScreen(FcString::GetEmpty(), true, settings.time_trial != 0 ? 6 : 1);
        }
        pump->EndFrame();
    }
}

void qcClient::OfferLaunchPlayer()
{
    const u8 noId[qsPlayerInfo::kOnlineIdBytes] = {};
    HandleControllerChanges();
    const u32 wanted = launch_players < 1 ? 1 : (launch_players > kLocalSlots ? kLocalSlots : launch_players);
    for (u32 i = 0; i < wanted; ++i) {
        // A slot whose pilot is still in the session keeps it (the server
        // takes only the AI-driven ones out after a race).
        if (local_players[i].kind == qsLocalPlayer::kWaiting || local_players[i].kind == qsLocalPlayer::kJoined) {
            continue;
        }
        const qiInputController* controller = local_players[i].controller;
        // The AI drives only beside a local server, which is told so.
        ai_pilot[i] = controller == nullptr && local_server;
        const u32 port = controller != nullptr && controller->device != nullptr ? controller->device->GetPort() : i;
        // One pilot takes its console's number; split-screen pilots count
        // from it.
        char name[32];
        std::snprintf(name, sizeof name, "Player %u", static_cast<unsigned>(own_connection) + 1 + i);
        // Each pilot its own character, so its own pilot and blade: the
        // player's number picks one of the twelve.
        const u32 character = (static_cast<u32>(own_connection) + i) % kPortraits;
        if (!AddLocalPlayer(true, static_cast<u8>(i), port, name, noId, character)) {
            ai_pilot[i] = false;
        } else if (trace_states) {
            // Who drives each local pilot: a pad (or keyboard half) or the AI.
            if (ai_pilot[i]) {
                std::fprintf(stderr, "local player %u: the AI\n", i + 1);
            } else {
                std::fprintf(stderr, "local player %u: port %u\n", i + 1, port);
            }
        }
    }
}

void qcClient::StartEvent(const qsRaceSettings& event)
{
    replay_menu_port = -1;
    qcServer* race = GetLocalRaceServer();
    if (!local_server || race == nullptr || state != kStateLobby) {
        return;
    }
    // The session is back in the lobby before the server is (it shows the
    // results to the other consoles a little longer): the event is asked
    // for once the server is there too.
    if (race->GetState() != qcServer::kStateLobby) {
        return;
    }
    // Another console's human players race too once they are ready: an
    // event asked for before then would leave them watching (as the
    // stand-alone server waits for its players to be ready).
    for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
        const qcServerPlayer* player = race->GetPlayer(i);
        if (player != nullptr && player->cid != own_connection && player->control_method == qiPlayer::kControlHuman &&
            player->state == qiPlayer::kStateLobby) {
            return;
        }
    }
    // A time trial races a ghost of its own: a new one for every event.
    if (event.time_trial != 0) {
        if (time_trial != nullptr) {
            time_trial->Destroy();
        }
        time_trial = static_cast<qcTimeTrial*>(qcTimeTrial::Create());
        if (time_trial != nullptr) {
            time_trial->SetClient(this);
            time_trial->track_name = event.name;
        }
    }
    time_trial_start = event.time_trial != 0;
    // An event asked for without a front end races one local pilot: the
    // first slot's controller drives it, or the AI when there is none
    // (offered again when the server took it out after a race, as are the
    // AI-driven pilots of split screen).
    if (restart_event && local_player_count < launch_players) {
        OfferLaunchPlayer();
    }
    if (!race->LoadTrack(event)) {
        if (app != nullptr) {
            std::fprintf(stderr, "quintavale: the event cannot start: %s\n", race->GetLastError().GetChars());
        }
        // Asking again would fail the same way; the session stays in the
        // lobby rather than wait for a track that never comes.
        restart_event = false;
        restart_once = false;
        event_failed = true;
        return;
    }
    event_failed = false;
    if (restart_once) {
        restart_once = false;
        restart_event = false;
    }
    for (qcClientPlayer* player : players) {
        if (player != nullptr && player->cid == own_connection && player->state != qiPlayer::kStateReady) {
            server->SetPlayerState(player->pid, qiPlayer::kStateReady);
        }
    }
    state = kStateWaiting;
    NoteState();
    settings = event;
    attract = false;
    replay = false;
    keyframe_seen = false;
    followed_player = 0;
    unsaved_recording = true;
    paused = false;
}

void qcClient::Render(const qsDisplayMode& displayMode, const FsFrameTime& scaled)
{
    // The race and the replays of it are drawn; paused, or under a menu,
    // the picture holds still.
    const bool replaying = (state == kStateReplay || state == kStateSavedReplay) && p_track != nullptr;
    if ((state >= kStateIntro && state <= kStateFinished) || replaying) {
        const bool frozen = (paused || IsMenuOpen()) && !IsNetworkGame();
        // The HUD's dials are drawn in it, between the views and their end.
        UpdateViews(frozen ? FsFrameTime{0.0f, FLT_MAX} : scaled);
    } else {
        PrepareHudDial();
    }
    DrawOverlays(displayMode);
}

void qcClient::ConnectionAdded(u8 connection)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && online->IsVoiceActive()) {
        online->RegisterTalkers(connection);
    }
    connections.Add(connection);
}

void qcClient::ConnectionRemoved(u8 connection)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && online->IsVoiceActive()) {
        online->UnregisterTalkers(connection);
    }
    // The last entry takes the removed one's place.
    for (u32 i = 0; i < connections.count; ++i) {
        if (connections[i] == connection) {
            connections[i] = connections[connections.count - 1];
            --connections.count;
            return;
        }
    }
}

namespace {

// The lobby's index in the GUI's screen table: voice runs in the front end
// only while it is in the history.
constexpr u32 kLobbyScreen = 7;

// The online service manager's voice chat reaches the session through its
// own view of it.
const bool g_voiceSessionResolver = [] {
    qiVoiceSession::SetResolver([](qcClient* client) -> qiVoiceSession* { return client; });
    return true;
}();

// The words other consoles put in a guest's name, in the order tried.
const char* const kGuestWords[] = {"(Invit\xE9", "(Guest", "(Invitado", "(Ospite", "(Gast"};

}  // namespace

bool RenameGuest(FcString& name)
{
    for (const char* word : kGuestWords) {
        const s32 at = name.Find(word);
        if (at < 0) {
            continue;
        }
        const u32 wordLength = static_cast<u32>(std::strlen(word));
        const u32 start = static_cast<u32>(at);
        FcString guest = GetLocalisedStringRegistry().Lookup("online_guest");
        // The text ends in the blank before a guest's number; the name keeps
        // its own blank, so the text's is left out.
        while (guest.GetLength() != 0 && guest.GetChars()[guest.GetLength() - 1] == ' ') {
            guest = guest.Left(guest.GetLength() - 1);
        }
        name = name.Left(start) + "(" + guest + name.Mid(start + wordLength, name.GetLength() - start - wordLength);
        return true;
    }
    return false;
}

void qcClient::PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 controllerPort, const qsPlayerInfo& info,
                           u8 controlMethod, u32 playerState)
{
    const qcClientPlayer* added =
        SeatPlayer(owner, localPlayer, player, controllerPort, info, controlMethod, playerState);
    // A player without an online id cannot be told from another one later.
    const u64 id = added != nullptr ? OnlineIdValue(added->profile.online_id) : 0;
    if (id != 0 && added->profile.human != 0) {
        players_met.Add(id, added->profile.name);
        // The online service's players met too, for its menus.
        if (qiClientOnlineManager* online = GetClientOnlineManager()) {
            const qsRecentPlayer met{id, added->profile.name};
            online->AddRecentPlayer(&met);
        }
    }
}

bool qcClient::FindSessionPlayer(u64 user_id, sSessionPlayer& out) const
{
    for (const qcClientPlayer* p : players) {
        if (p != nullptr && OnlineIdValue(p->profile.online_id) == user_id) {
            out.name = p->profile.name;
            out.communicator = p->profile.communicator1 != 0 || p->profile.communicator2 != 0;
            out.talking = IsHeardTalking(*p);
            return true;
        }
    }
    return false;
}

bool qcClient::IsHeardTalking(const qcClientPlayer& player) const
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return false;
    }
    if (player.cid == own_connection) {
        for (const qsLocalPlayer& slot : local_players) {
            if (slot.player == &player && slot.controller != nullptr && slot.controller->device != nullptr) {
                return online->IsLocalTalking(static_cast<u8>(slot.controller->device->GetPort()));
            }
        }
        return false;
    }
    for (const qsOnlinePlayerInfo& entry : *online->GetLoggedOnPlayers()) {
        if (online->IsTalkerAudible(player.cid, player.controller_port, static_cast<u8>(entry.port))) {
            return true;
        }
    }
    return false;
}

qcClientPlayer* qcClient::SeatPlayer(u8 owner, u8 localPlayer, u8 player, u32 controllerPort, const qsPlayerInfo& info,
                                     u8 controlMethod, u32 playerState)
{
    // A slot out of range is a damaged or hostile message; an occupied one
    // was announced already.
    if (player >= kPlayerSlots || players[player] != nullptr) {
        return nullptr;
    }
    qcClientPlayer* added = nullptr;
    const bool own = owner == own_connection;
    if (own) {
        // Only a player this console offered and still waits for.
        if (localPlayer >= kLocalSlots || local_players[localPlayer].kind != qsLocalPlayer::kWaiting ||
            local_players[localPlayer].player == nullptr) {
            return nullptr;
        }
        added = local_players[localPlayer].player;
        local_players[localPlayer].kind = qsLocalPlayer::kJoined;
        local_player_index[localPlayer] = player;
    } else {
        added = qcClientPlayer::Create();
        if (added == nullptr) {
            return nullptr;
        }
        // A racer joining a running race gets its blade with the race
        // loading, which sets up every blade of the field.
    }
    // Own players too: the pause and options menus follow the port of the
    // player who opened them.
    added->controller_port = static_cast<u8>(controllerPort & 0xFF);
    added->SetInfo(info);
    if (!own) {
        RenameGuest(added->profile.name);
    }
    added->pid = player;
    added->cid = owner;
    added->control_method = controlMethod;
    added->state = playerState;
    players[player] = added;
    ++session_player_count;
    if (qcRaceHud* hud = qcRaceHud::Get()) {
        hud->AddPlayerJoinedMessage(added);
    }
    // Without a front end a guest's pilot is ready at once (the host's are
    // made ready with the event).
    if (own && restart_event && !local_server && server != nullptr && playerState != qiPlayer::kStateReady) {
        server->SetPlayerState(player, qiPlayer::kStateReady);
    }
    qcServer* race = GetLocalRaceServer();
    if (own && ai_pilot[localPlayer] && local_server && race != nullptr) {
        if (qcServerPlayer* held = race->GetPlayer(player)) {
            held->control_method = qiPlayer::kControlAI;
        }
    }
    return added;
}

void qcClient::PlayerRejected(u8 localPlayer)
{
    if (localPlayer >= kLocalSlots || local_players[localPlayer].kind != qsLocalPlayer::kWaiting) {
        return;
    }
    qsLocalPlayer& slot = local_players[localPlayer];
    if (slot.player != nullptr) {
        slot.player->Destroy();
        slot.player = nullptr;
    }
    slot.kind = qsLocalPlayer::kControllerBound;
    ai_pilot[localPlayer] = false;
    local_player_count = local_player_count != 0 ? local_player_count - 1 : 0;
}

void qcClient::DropPlayer(u8 player)
{
    qcClientPlayer* dropped = GetPlayer(player);
    if (dropped == nullptr) {
        return;
    }
    // Every slot forgets the player, whatever the state, so that nothing
    // keeps a pointer to it; the slot gets its controller back except while
    // a saved recording plays.
    for (u32 i = 0; i < kLocalSlots; ++i) {
        qsLocalPlayer& slot = local_players[i];
        if (slot.player != dropped) {
            continue;
        }
        slot.player = nullptr;
        if (state != kStateSavedReplay && slot.kind == qsLocalPlayer::kJoined) {
            slot.kind = qsLocalPlayer::kControllerBound;
            if (slot.visor != nullptr) {
                slot.visor->Destroy();
                slot.visor = nullptr;
            }
            ai_pilot[i] = false;
            local_player_count = local_player_count != 0 ? local_player_count - 1 : 0;
        }
    }
    if (qcBladeProxy* proxy = dropped->proxy) {
        if (qcCameraDirector* director = qcCameraDirector::Get()) {
            director->ForgetTarget(proxy);
        }
        if (p_track != nullptr) {
            p_track->RemoveProxy(proxy);
        }
        dropped->proxy = nullptr;
        proxy->Destroy();
    }
    dropped->Destroy();
    players[player] = nullptr;
    session_player_count = session_player_count != 0 ? session_player_count - 1 : 0;
}

void qcClient::PlayerRemoved(u8 player, float)
{
    if (GetPlayer(player) == nullptr) {
        return;
    }
    if (qcRaceHud* hud = qcRaceHud::Get()) {
        hud->AddPlayerLeftMessage(GetPlayer(player), 1);
    }
    if (trace_states && GetPlayer(player)->control_method == qiPlayer::kControlHuman &&
        GetPlayer(player)->cid != own_connection) {
        std::fprintf(stderr, "player %u left the session: %s\n", static_cast<unsigned>(player),
                     GetPlayer(player)->profile.name.GetChars());
    }
    // Gone from the session, the player leaves the players met.
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        const u64 id = OnlineIdValue(GetPlayer(player)->profile.online_id);
        if (id != 0) {
            online->RemoveRecentPlayer(&id);
        }
    }
    DropPlayer(player);
    // A guest whose every player has gone leaves the race for the lobby.
    if (local_player_count == 0 && settings.online != 0 && (state == kStateRacing || state == kStateFinished)) {
        ReturnToLobby();
    }
}

void qcClient::PlayerInfoChanged(u8 player, const qsPlayerInfo& info)
{
    qcClientPlayer* changed = GetPlayer(player);
    if (changed == nullptr) {
        return;
    }
    // The name stays as shown (a guest's name was rewritten on arrival).
    qsPlayerInfo record = info;
    record.name = changed->profile.name;
    changed->SetInfo(record);
}

// The race notifications live in qcClientRace.cpp.

void qcClient::ReceiveVoiceData(u8 source, const qsVoicePacketList& packets)
{
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->ReceiveVoicePackets(source, &packets.packets);
    }
}

void qcClient::SetVoiceMute(u8 connection, u8 a, u8 b, bool flag)
{
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->SetTalkerRemoteMute(connection, a, b, flag);
    }
}

void qcClient::SetCommunicatorState(u8 connection, u8 port, bool present)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return;
    }
    // Without its communicator the remote player hears no one here.
    const qcGUI* gui = app != nullptr ? app->GetGUI() : nullptr;
    const bool offline = (gui != nullptr && gui->system_link) || !online->IsLoggedOn();
    if (const FcArray<qsOnlinePlayerInfo>* locals = offline ? online->GetOfflinePlayers() : online->GetLoggedOnPlayers()) {
        for (const qsOnlinePlayerInfo& player : *locals) {
            online->SetTalkerRemoteMute(connection, port, player.port, !present);
        }
    }
    for (qcClientPlayer* player : players) {
        if (player == nullptr || player->cid != connection || player->controller_port != port) {
            continue;
        }
        qsPlayerInfo info = player->profile;
        info.communicator1 = present ? 1 : 0;
        player->SetInfo(info);
        player->final_flag = 0;
    }
}

bool qcClient::IsVoiceAllowedNow() const
{
    if (app == nullptr) {
        return true;
    }
    const qcGUI* gui = app->GetGUI();
    return !app->IsFrontEndActive() || (gui != nullptr && gui->IsInHistory(kLobbyScreen));
}

bool qcClient::GetRemoteVoicePlayer(u32 slot, sRemotePlayer& out) const
{
    const qcClientPlayer* player = GetPlayer(slot);
    if (player == nullptr || player->cid == own_connection || player->control_method != qiPlayer::kControlHuman) {
        return false;
    }
    out.console = player->cid;
    out.port = player->controller_port;
    out.online_id = OnlineIdValue(player->profile.online_id);
    return true;
}

bool qcClient::GetLocalVoicePlayer(u32 slot, sLocalPlayer& out) const
{
    if (slot >= kLocalSlots || local_players[slot].player == nullptr) {
        return false;
    }
    const qcClientPlayer* player = local_players[slot].player;
    out.player = player->pid;
    out.port = player->controller_port;
    out.online_id = OnlineIdValue(player->profile.online_id);
    out.info = player->profile;
    return true;
}

void qcClient::SetLocalVoicePlayerInfo(u32 slot, const qsPlayerInfo& info)
{
    if (slot < kLocalSlots && local_players[slot].player != nullptr) {
        local_players[slot].player->SetInfo(info);
    }
}

void qcClient::SetLobbyTrack(u32 track, u32 laps)
{
    qcGUI* gui = app != nullptr ? app->GetGUI() : nullptr;
    if (gui == nullptr) {
        return;
    }
    FcString name;
    if (FrontEndTrackTable::Get().FindByLobbyIndex(track, name)) {
        gui->race_settings.name = name;
    }
    if (laps != 0) {
        gui->race_settings.lap_count = laps;
        gui->race_settings.race_length = 0;
    }
}

bool qcClient::AddLocalPlayer(bool human, u8 localPlayer, u32 controllerPort, const FcString& name,
                              const u8* onlineId, u32 character)
{
    if (server == nullptr) {
        return false;
    }
    qsPlayerInfo info;
    info.name = name;
    info.character = character;
    if (onlineId != nullptr) {
        std::memcpy(info.online_id, onlineId, qsPlayerInfo::kOnlineIdBytes);
    }
    info.human = human ? 1 : 0;
    info.auto_gears = 1;
    info.communicator1 = 0;
    info.communicator2 = 0;
    u8 connection = 255;  // a computer player belongs to no console
    if (human) {
        // A slot out of range or already holding a player is refused rather
        // than overwritten.
        if (localPlayer >= kLocalSlots || local_players[localPlayer].kind == qsLocalPlayer::kWaiting ||
            local_players[localPlayer].kind == qsLocalPlayer::kJoined) {
            return false;
        }
        qcClientPlayer* player = qcClientPlayer::Create();
        if (player == nullptr) {
            return false;
        }
        player->SetInfo(info);
        qsLocalPlayer& slot = local_players[localPlayer];
        slot.player = player;
        slot.kind = qsLocalPlayer::kWaiting;
        if (slot.visor != nullptr) {
            slot.visor->Destroy();
            slot.visor = nullptr;
        }
        ++local_player_count;
        connection = own_connection;
    }
    server->AddPlayer(connection, localPlayer, controllerPort, info);
    return true;
}

void qcClient::SetLocalPlayerCharacter(u8 player, u32 character)
{
    if (const qcClientPlayer* target = GetPlayer(player); target != nullptr && server != nullptr) {
        qsPlayerInfo record = target->profile;
        record.character = character;
        server->SetPlayerInfo(player, record);
    }
}

void qcClient::SetLocalPlayerAutoGears(u8 player, bool autoGears)
{
    if (const qcClientPlayer* target = GetPlayer(player); target != nullptr && server != nullptr) {
        qsPlayerInfo record = target->profile;
        record.auto_gears = autoGears ? 1 : 0;
        server->SetPlayerInfo(player, record);
    }
}

void qcClient::RemoveLocalPlayer(u8 player)
{
    if (GetPlayer(player) != nullptr && server != nullptr) {
        server->RemovePlayer(player);
    }
}

bool qcClient::RetireLocalPlayer(u8 player)
{
    if (GetPlayer(player) == nullptr || server == nullptr) {
        return false;
    }
    server->RetirePlayer(player);
    const qcGUI* gui = app != nullptr ? app->GetGUI() : nullptr;
    const bool networkGame = gui != nullptr ? gui->race_settings.online != 0 : settings.online != 0;
    if (local_server || !networkGame) {
        return false;
    }
    u32 out = 0;
    for (const qsLocalPlayer& slot : local_players) {
        if (slot.player != nullptr &&
            (slot.player->state == qiPlayer::kStateSpectator || slot.player->pid == player)) {
            ++out;
        }
    }
    if (out != local_player_count) {
        return false;
    }
    server->LeaveRace(own_connection);
    return true;
}

void qcClient::PlayMusic(const FcString& track, const FcString& phase)
{
    FiSoundDevice* device = GetSoundDevice();
    if (device == nullptr) {
        return;
    }
    const FcString bank = "audio/music";
    FcString cue = track + "_" + phase + "_music";
    if (device->FindSound(bank, cue) == static_cast<u32>(-1)) {
        cue = phase + "_music";
    }
    FcMusicPlayer::Get().Play(0, cue, bank);
}

void qcClient::FillProxySessionView()
{
    sProxySessionView& view = ProxySessionView();
    view.client_state = state;
    view.playing_recording = replay;
    view.time_trial = settings.time_trial != 0;
    view.network_client = !local_server && server != nullptr;
    for (u32 i = 0; i < kLocalSlots; ++i) {
        qsLocalPlayer& slot = local_players[i];
        view.local_proxies[i] = slot.player != nullptr ? slot.player->proxy : nullptr;
        view.local_controls[i] = slot.player != nullptr ? &slot.yoke : nullptr;
    }
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        view.human_player[i] = players[i] != nullptr && players[i]->control_method == qiPlayer::kControlHuman;
    }
    FillPlaybackView();
    FillCameraRace();
}

void qcClient::FillCameraRace()
{
    if (p_track == nullptr) {
        return;
    }
    qsCameraRace& race = p_track->camera_race;
    race.has_client = true;
    race.player_count = session_player_count;
    race.followed_player = followed_player;
    race.paused = paused;
    race.was_paused = previous_paused;
    for (u32 i = 0; i < qsCameraRace::kLocalSlots && i < kLocalSlots; ++i) {
        race.slots[i].has_controller = local_players[i].controller != nullptr;
        race.slots[i].yoke = &local_players[i].yoke;
    }
    const bool playing = IsPlayingRecording();
    replay_source.Set(playing ? recording : nullptr, replay_sample_rate);
    race.replay_source = playing ? &replay_source : nullptr;
    for (u32 i = 0; i < qsCameraRace::kPlayerSlots && i < kPlayerSlots; ++i) {
        race.finished[i] = !playing && finished[i] != 0;
    }
    if (playing) {
        // The standings hold the race as it ended: a recording tells where
        // the played frame stands, entry k being the k-th racing player.
        qcClientPlayer* racing[kPlayerSlots] = {};
        const u32 n = GetRacingPlayers(racing);
        for (u32 k = 0; k < n && k < kPlayerSlots; ++k) {
            const u32 index = racing[k]->pid;
            const s32 laps = recording->lap_count;
            if (index < qsCameraRace::kPlayerSlots) {
                race.finished[index] = laps != 0 && played_infos[k].lap >= laps;
            }
        }
    }
}

