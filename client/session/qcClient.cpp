#include "client/session/qcClient.h"

#include "client/app/FiFramePump.h"
#include "client/app/qcClientApp.h"
#include "client/app/qcLoadingScreen.h"
#include "client/app/GameRegion.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "services/resource/FcResourceSet.h"
#include "services/resource/FiResource.h"
#include "sim/catalogue/qcBladeCatalogue.h"

#include <new>
#include <cstdio>

FC_DEFINE_CLASS(qcClient, qiJoiningClient, GetGameModule)
{
    FC_FIELD(replay_sample_rate);
    // "p_track" joins the fields once the client track class exists.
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
    return qcBladeCatalogue::GetBladeName(character);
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
      pause_menu(other.pause_menu),
      menu_state(other.menu_state),
      post_race_menu(other.post_race_menu),
      replay_save_menu(other.replay_save_menu),
      replay_exit_menu(other.replay_exit_menu),
      confirm_menu(other.confirm_menu),
      unsaved_recording(other.unsaved_recording),
      track_resources(nullptr),  // owned: a copy never shares it
      radio_chatter(other.radio_chatter),
      track_name(other.track_name),
      prediction_track(other.prediction_track),
      standings_lines(other.standings_lines),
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
      resources_loaded(other.resources_loaded),
      save_replay(other.save_replay)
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
    stats_read.AppendAll(other.stats_read);
    stats_write.AppendAll(other.stats_write);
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
        DeleteOwned(pause_menu);
        DeleteOwned(post_race_menu);
        DeleteOwned(replay_save_menu);
        DeleteOwned(replay_exit_menu);
        DeleteOwned(confirm_menu);
    }
}

bool qcClient::Start(FiFramePump* framePump)
{
    started = false;
    ClearLocalSlots(local_players);
    // The controller set ("input.ini") arrives with the input mapping.
    for (qcClientPlayer*& player : players) {
        player = nullptr;
    }
    started = true;
    paused = false;
    // The session recording arrives with the replay.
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
    ClearLocalSlots(local_players);
    for (qcClientPlayer*& player : players) {
        player = nullptr;
    }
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
    const FiClass* serverClass = server != nullptr ? server->GetClass() : nullptr;
    const FiClass* serverBase = qcServer::GetStaticClass();
    local_server = serverClass != nullptr && (serverClass == serverBase || serverClass->IsDerivedFrom(serverBase));
    state = kStateLobby;
}

void qcClient::ResetToFrontEnd()
{
    if (state == kStateRacing || state == kStateIntro || state == kStateTrackLoaded || state == kStateLoadReported) {
        if (app != nullptr && app->GetRaceServer() != nullptr && server != nullptr) {
            server->LeaveRace(own_connection);
        } else {
            ReturnToLobby();
        }
    }
    own_connection = 0;
    load_count = 0;
    p_track = nullptr;
    state = kStateFrontEnd;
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
    // The in-race menu state and its popups arrive with the in-race menus.
    pause_menu = new (std::nothrow) qsPopupMenu();
    post_race_menu = new (std::nothrow) qsPopupMenu();
    replay_save_menu = new (std::nothrow) qsPopupMenu();
    replay_exit_menu = new (std::nothrow) qsPopupMenu();
    confirm_menu = new (std::nothrow) qsPopupMenu();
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

void qcClient::StartEvent(const qsRaceSettings& event)
{
    settings = event;
    unsaved_recording = true;
    event_pending = true;
}

FsFrameTime qcClient::GetFrameTime(const FsFrameTime& real) const
{
    return real;
}

void qcClient::Update(const FsFrameTime&, const FsFrameTime&)
{

    if (server == nullptr) {
        return;
    }
    if (event_pending && state == kStateLobby && local_server) {
        event_pending = false;
        // One local pilot, whom the AI drives until the controllers are
        // mapped; the race server fills the field with AI players.
        qcServer* race = static_cast<qcServer*>(server);
        if (local_player_count == 0) {
            qsPlayerInfo pilot;
            pilot.name = "Player 1";
            local_players[0].kind = qsLocalPlayer::kWaiting;
            ++local_player_count;
            race->AddPlayer(own_connection, 0, 0, pilot);
        }
        if (!race->LoadTrack(settings)) {
            std::fprintf(stderr, "quintavale: the event cannot start: %s\n", race->GetLastError().GetChars());
        }
    }
    if (load_reply_pending) {
        load_reply_pending = false;
        overview.TakeTrack();
        state = kStateLoadReported;
        server->TrackLoaded(own_connection);
    }
    if (ready_reply_pending) {
        ready_reply_pending = false;
        server->ReadyToStart(own_connection);
    }
    if (race_over) {
        race_over = false;
        server->LeaveRace(own_connection);
    }
}

void qcClient::Render(const qsDisplayMode&, const FsFrameTime&, qcClientApp*)
{
    if (state >= kStateWaiting && state <= kStateLoadReported) {
        DrawLoadingScreen(FcString::GetEmpty(), true, settings.time_trial != 0 ? 6 : 1);
    } else if (state >= kStateIntro && state <= kStateFinished) {
        overview.Draw(last_keyframe, blade_places, lap_count, state >= kStateRacing);
    }
}

void qcClient::HandleControllerChanges() {}

void qcClient::ConnectionAdded(u8 connection)
{
    connections.Add(connection);
}

void qcClient::ConnectionRemoved(u8 connection)
{
    for (u32 i = 0; i < connections.count; ++i) {
        if (connections[i] == connection) {
            for (u32 j = i + 1; j < connections.count; ++j) {
                connections[j - 1] = connections[j];
            }
            --connections.count;
            return;
        }
    }
}

void qcClient::PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32, const qsPlayerInfo&, u8, u32)
{
    ++session_player_count;
    if (owner == own_connection && localPlayer < kLocalSlots && local_players[localPlayer].kind == qsLocalPlayer::kWaiting) {
        local_players[localPlayer].kind = qsLocalPlayer::kJoined;
        if (local_server && server != nullptr) {
            // The AI drives the local pilot until the controllers are mapped.
            if (qcServerPlayer* own = static_cast<qcServer*>(server)->GetPlayer(player)) {
                own->control_method = qiPlayer::kControlAI;
            }
            server->SetPlayerState(player, qiPlayer::kStateReady);
        }
    }
}

void qcClient::PlayerRejected(u8) {}

void qcClient::PlayerRemoved(u8, float)
{
    if (session_player_count != 0) {
        --session_player_count;
    }
}

void qcClient::PlayerInfoChanged(u8, const qsPlayerInfo&) {}

void qcClient::LoadTrack(const FcString& track, u8 laps)
{
    overview.Forget();
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        racing_slot[i] = false;
        blade_places[i] = 0;
    }
    track_name = track;
    lap_count = laps;
    ++load_count;
    countdown_display = -1.0f;
    if (app != nullptr) {
        app->LeaveFrontEnd();
    }
    state = kStateTrackLoaded;
    load_reply_pending = true;
}

void qcClient::UpdateCountdown(float progress)
{
    countdown_display = progress;
}

void qcClient::PlaceOnGrid(u8 player, const FcVector&, const FcQuaternion&, u32, bool)
{
    if (player < kPlayerSlots) {
        racing_slot[player] = true;
    }
}

void qcClient::RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions)
{
    last_keyframe = keyframe;
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        blade_places[i] = i < positions.count ? positions[i] : 0;
    }
    qcLoadingScreen::Get().ForgetTip();
    state = kStateIntro;
    ready_reply_pending = true;
}

void qcClient::StartRace()
{
    state = kStateRacing;
}

void qcClient::RaceResults(float, const FcArray<u8>& places)
{
    for (u32 i = 0; i < places.count && i < kPlayerSlots; ++i) {
        results[i].has_result = true;
        results[i].final_place = places[i];
    }
    state = kStateFinished;
    race_over = true;
}

void qcClient::ReturnToLobby()
{
    if (load_count != 0) {
        --load_count;
    }
    p_track = nullptr;
    state = kStateLobby;
}

void qcClient::PlayerStateChanged(u8, u32) {}

void qcClient::UpdateKeyframe(const qsServerKeyframe& keyframe)
{
    last_keyframe = keyframe;
    keyframe_seen = true;
}

void qcClient::SetLapData(u8, const sLapData&) {}

void qcClient::RaceFinished(u8) {}

void qcClient::SetPlayerPosition(u8 player, u8 position)
{
    // Keyframe entry k belongs to the k-th racing player slot.
    if (player >= kPlayerSlots || !racing_slot[player]) {
        return;
    }
    u32 entry = 0;
    for (u32 i = 0; i < player; ++i) {
        entry += racing_slot[i] ? 1 : 0;
    }
    blade_places[entry] = position;
}

void qcClient::SetPaused(bool isPaused, u8 player)
{
    paused = isPaused;
    pausing_player = player;
}

void qcClient::ReceiveVoiceData(u8, const qsVoicePacketList&) {}

void qcClient::SetVoiceMute(u8, u8, u8, bool) {}

void qcClient::SetCommunicatorState(u8, u8, bool) {}

void qcClient::SetLobbyTrack(u32, u32) {}
