// The race server's notifications that lead the session through one event:
// load, intro, countdown, race, finish, results and back to the lobby.
#include "client/session/qcClient.h"

#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/qcCameraDirector.h"
#include "client/hud/qcRaceHud.h"
#include "client/menus/PauseMenu.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "client/session/qsViewLayout.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "gui/FrontEndTrackTable.h"
#include "gui/qcGUI.h"
#include "gui/qcLoadingScreen.h"
#include "platform/kernel/TerminationSignal.h"
#include "server/race/qcServer.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiProgressDatabase.h"
#include "server/race/qiServerConnection.h"
#include "services/resource/FcResourceClass.h"
#include "services/resource/FiResource.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/track/qcCommonTrack.h"
#include "track/effects/qcVisorEffects.h"
#include "track/qcClientTrack.h"

#include <cstdio>

namespace {

void StopClock()
{
    FcFrameClock& clock = FcFrameClock::Global();
    clock.game_running = false;
    clock.game_frame_ms = 0;
    clock.game_frame_seconds = 0.0f;
}

}  // namespace

void qcClient::LoadTrack(const FcString& track, u8 laps)
{
    bool hasLocal = false;
    for (const qsLocalPlayer& slot : local_players) {
        hasLocal = hasLocal || slot.player != nullptr;
    }
    if (!hasLocal && !replay) {
        return;
    }
    ++load_count;
    load_word = 0;
    paused = false;
    CloseMenusForTrackLoad();
    if (load_count > 1) {
        return;
    }
    unload_count = 0;
    overview.Forget();
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        racing_slot[i] = false;
        blade_places[i] = 0;
    }
    lap_count = laps;
    if (app != nullptr) {
        if (const qcGUI* gui = app->GetGUI()) {
            settings.online = gui->race_settings.online;
        }
        if (app->IsFrontEndActive()) {
            FcMusicPlayer::Get().StopAll();
            if (FiSoundDevice* sound = GetSoundDevice()) {
                sound->StopAllSounds();
            }
            app->LeaveFrontEnd();
        }
    }
    // A session without an application (a stand-in console of a tool)
    // shows nothing: it loads no presentation, and draws nothing from the
    // shared random generator the race server uses too.
    if (app == nullptr) {
        track_name = track;
        state = kStateTrackLoaded;
        NoteState();
        countdown_display = -1.0f;
        ready_sent = false;
        load_reply_pending = true;
        return;
    }
    // The race's files load in one go, with no frame to read the flag:
    // SIGINT and SIGTERM end the program at once meanwhile.
    const platform::ImmediateTerminationScope loading;
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    // A track or blade that will not load stops the event here, its reason
    // said where it failed; the application hears of it (a lost link has
    // taken the session to the front end already).
    if (!LoadTrackResources(track)) {
        event_failed = state != kStateFrontEnd;
        return;
    }
    CreateRaceHud();
    if (p_track == nullptr) {
        event_failed = state != kStateFrontEnd;
        return;
    }
    if (!LoadPlayers()) {
        event_failed = state != kStateFrontEnd;
        return;
    }
    CreateVisorEffects();
    p_track->RebuildStaticRenderList();
    countdown_display = -1.0f;
    lap_count = laps;
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    PlayMusic(track, "prerace");
    ready_sent = false;
    load_reply_pending = true;
}

void qcClient::UpdateCountdown(float progress)
{
    if (state == kStateLobby || state == kStateWaiting) {
        return;
    }
    if (qcCameraDirector* director = qcCameraDirector::Get(); director != nullptr && p_track != nullptr) {
        if (const qcCommonTrack* common = qcCommonTrack::GetCurrent()) {
            director->SetFinishLinePosition(common->ai_start_finish_z);
        }
    }
    countdown_display = progress;
    if (progress < 1.0f) {
        return;
    }
    if (released_time < 0.0f) {
        released_time = 0.0f;
    }
    // The blades are released: so are the locally predicted ones.
    for (qcClientPlayer* player : players) {
        if (player != nullptr && qiPlayer::TakesPart(player->state) && player->proxy != nullptr &&
            player->proxy->local_sim != nullptr) {
            player->proxy->local_sim->state_flags &= ~qcBladeSim::kHeld;
        }
    }
}

void qcClient::PlaceOnGrid(u8 player, const FcVector&, const FcQuaternion&, u32, bool)
{
    if (player < kPlayerSlots) {
        racing_slot[player] = true;
    }
}

void qcClient::RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions)
{
    if (!local_server && (state == kStateLobby || state == kStateWaiting)) {
        return;
    }
    if (menus != nullptr) {
        menus->ClosePostRaceMenus();
    }
    qcClientPlayer* racing[kPlayerSlots] = {};
    const u32 n = GetRacingPlayers(racing);
    for (u32 k = 0; k < n; ++k) {
        racing[k]->state = qiPlayer::kStateRacing;
        racing_slot[racing[k]->pid] = true;
        if (state != kStateReplay && state != kStateSavedReplay) {
            racing[k]->ResetRaceState();
        }
        // The k-th entry only when it exists. (The session's own handling,
        // not a notification: called as this class's.)
        qcClient::SetPlayerPosition(racing[k]->pid, k < positions.count ? positions[k] : 0);
    }
    ResetStandingsBoard(app != nullptr ? app->GetDisplayMode() : qsDisplayMode{});
    if (trace_states) {
        // The views the race will have: one per local player racing.
        u32 views = 0;
        for (const qsLocalPlayer& slot : local_players) {
            views += qsViewLayout::IsActiveSlot(slot) ? 1 : 0;
        }
        std::fprintf(stderr, "race views: %u\n", static_cast<unsigned>(views));
    }
    BeginIntro(kStateRacing);
    qcClient::UpdateKeyframe(keyframe);
    for (u32 k = 0; k < n && k < keyframe.blade_count && k < qsServerKeyframe::kMaxBlades; ++k) {
        if (racing[k]->proxy != nullptr) {
            racing[k]->proxy->ResetToState(keyframe.blades[k], keyframe.server_time);
        }
    }
    if (recording != nullptr && state != kStateReplay && state != kStateSavedReplay) {
        recording->initial_positions = positions;
    }
    FcFrameClock& clock = FcFrameClock::Global();
    if (!clock.game_running) {
        clock.game_running = true;
        clock.game_skip = true;
    }
    sample_accumulator = 0.0f;
    last_server_time = 0.0f;
    if (qcRaceHud* hud = qcRaceHud::Get()) {
        // The front end's index of the track; one that names no track (no
        // name, no record lap) when the front end does not know it.
        u32 trackIndex = 0;
        if (!FrontEndTrackTable::Get().FindRecordTables(track_name, trackIndex)) {
            trackIndex = 0xFFFFFFFFu;
        }
        const bool networkGame = IsNetworkGame();
        hud->BeginRace(settings.elimination != 0 ? 254 : lap_count, time_trial, networkGame ? 1 : 0, trackIndex);
    }
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        finished[i] = 0;
        finish_order[i] = 0;
    }
    finish_count = 0;
    prompt_open[0] = prompt_open[1] = prompt_open[2] = 0;
    hud_message_id = -1;
    hud_message_time = 0.0f;
    save_replay = false;
    winner_seen = false;
    end_sent = false;
    finish_wait = 0.0f;
    released_time = -1.0f;
    qcLoadingScreen::Get().ForgetTip();
}

void qcClient::StartRace()
{
    if (!local_server && (state == kStateLobby || state == kStateWaiting)) {
        return;
    }
    ResetResults();
    state = kStateRacing;
    NoteState();
    PlayMusic(track_name, "racing");
    paused = false;
    stats_state = 0;
}

void qcClient::UpdateKeyframe(const qsServerKeyframe& keyframe)
{
    if (state != kStateIntro && state != kStateRacing && state != kStateFinished && state != kStateReplay &&
        state != kStateSavedReplay) {
        return;
    }
    last_keyframe = keyframe;
    keyframe_seen = true;
    qcClientPlayer* racing[kPlayerSlots] = {};
    const u32 n = GetRacingPlayers(racing);
    const u32 blades = keyframe.blade_count < qsServerKeyframe::kMaxBlades ? keyframe.blade_count
                                                                            : qsServerKeyframe::kMaxBlades;
    for (u32 k = 0; k < n && k < blades; ++k) {
        if (racing[k]->proxy != nullptr) {
            racing[k]->proxy->ReceiveState(keyframe.blades[k], keyframe.server_time);
        }
    }
    // The recording runs on for a while after the finish, by the game clock.
    bool mayRecord = true;
    if (recording_tail > 0.0f) {
        recording_tail -= FcFrameClock::Global().game_frame_seconds;
        if (recording_tail < 0.0f) {
            recording_tail = -1.0f;
            mayRecord = false;
        } else if (recording_tail == 0.0f) {
            // Landing exactly on 0 would read as "no tail" from the next
            // frame on and record for ever: this frame is the last.
            recording_tail = -1.0f;
        }
    } else if (recording_tail < 0.0f) {
        mayRecord = false;
    }
    if ((state != kStateRacing && state != kStateFinished) || (recording == nullptr && time_trial == nullptr) ||
        paused || !mayRecord) {
        return;
    }
    sample_accumulator += keyframe.server_time - last_server_time;
    last_server_time = keyframe.server_time;
    if (sample_accumulator < replay_sample_rate) {
        return;
    }
    qsServerKeyframe frame = keyframe;
    for (u32 k = 0; k < n && k < blades; ++k) {
        qcBladeProxy* proxy = racing[k]->proxy;
        if (proxy == nullptr) {
            continue;
        }
        frame.blades[k].gesture = static_cast<u32>(proxy->event_gesture);
        frame.blades[k].power_move = static_cast<u32>(proxy->event_power_move);
        frame.blades[k].flags.bits = proxy->event_flags;
        frame.blades[k].accurate_event_timestamp = proxy->event_time;
    }
    // Lap and position of each racing player go with its blade; the ghost's
    // ring has the one slot of the time trial's only player.
    qsReplayPlayerPlace places[kPlayerSlots];
    for (u32 k = 0; k < n; ++k) {
        places[k].present = true;
        places[k].lap_count = racing[k]->lap_data.lap_count;
        places[k].overall_position = racing[k]->lap_data.overall_position;
    }
    if (time_trial == nullptr) {
        recording->data.Add(frame, places, false);
    } else if (time_trial->IsRecordingStarted()) {
        time_trial->GetRecordingRing().Add(frame, places, false);
    }
    for (u32 k = 0; k < n; ++k) {
        if (qcBladeProxy* proxy = racing[k]->proxy) {
            proxy->event_gesture = 0;
            proxy->event_power_move = 0;
            proxy->event_flags = 0;
            proxy->event_time = 0.0f;
            proxy->event_priority = 0;
        }
    }
    sample_accumulator -= replay_sample_rate;
    if (sample_accumulator > replay_sample_rate) {
        sample_accumulator = 0.0f;
    }
}

void qcClient::FinishPlayer(qcClientPlayer& player, bool announce)
{
    const u8 index = player.pid;
    player.state = qiPlayer::kStateWinnerShown;
    SetResult(player, true);
    finished[index] = 1;
    ++finish_count;
    finish_order[index] = finish_count;
    // The board's gaps are measured from the first finisher's time in every
    // race; a flying start against the clock only has no winner to announce
    // (without its time every gap would read as a whole race's time).
    if (finish_count == 1) {
        winner_time = player.lap_data.total_race_time;
    }
    if (announce && finish_count == 1) {
        hud_message_id = static_cast<s32>(player.profile.character);
        hud_message = player.profile.name;
        hud_message_time = 1.0f;
    }
}

void qcClient::SetLapData(u8 player, const sLapData& lap)
{
    qcClientPlayer* target = GetPlayer(player);
    if (target == nullptr) {
        return;
    }
    target->TakeLapData(lap);
    if (time_trial != nullptr && time_trial->p_player != nullptr && time_trial->p_player->pid == player) {
        time_trial->CompleteLap(lap, target->proxy);
        if (trace_states) {
            const float best = time_trial->GetBestLapTime();
            if (best == qcTimeTrial::kNoLapTime) {
                std::fprintf(stderr, "ghost lap %d visible %d best none\n", time_trial->GetLapRecords(),
                             time_trial->IsGhostVisible() ? 1 : 0);
            } else {
                std::fprintf(stderr, "ghost lap %d visible %d best %.3f\n", time_trial->GetLapRecords(),
                             time_trial->IsGhostVisible() ? 1 : 0, best);
            }
        }
    }
    if (lap.lap_count == static_cast<s32>(lap_count) && settings.elimination == 0 &&
        target->state == qiPlayer::kStateRacing) {
        FinishPlayer(*target, settings.hot_lap == 0);
        if (IsNetworkGame()) {
            bool allDone = true;
            for (const qcClientPlayer* other : players) {
                allDone = allDone && (other == nullptr || other->state == qiPlayer::kStateSpectator ||
                                      finished[other->pid] != 0);
            }
            for (qcClientPlayer* other : players) {
                if (allDone && other != nullptr && other->state == qiPlayer::kStateSpectator &&
                    finished[other->pid] == 0) {
                    SetResult(*other, false);
                    finished[other->pid] = 1;
                    finish_order[other->pid] = ++finish_count;
                    other->final_place = 0;
                }
            }
        }
    }
}

void qcClient::RaceFinished(u8 winner)
{
    // Only a race ends: a session in the lobby, or back in the front end
    // after its link went, has none.
    if (state == kStateStarted || state == kStateFrontEnd || state == kStateLobby || state == kStateWaiting) {
        return;
    }
    EnterFinishedState(winner);
}

void qcClient::EnterFinishedState(u8 winner)
{
    if (settings.elimination != 0) {
        qcClientPlayer* first = GetPlayer(winner);
        if (first != nullptr && first->lap_data.overall_position == 1 && finished[winner] == 0) {
            FinishPlayer(*first, true);
        }
    }
    winner_seen = true;
    state = kStateFinished;
    NoteState();
    recording_tail = 20.0f;
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->SetMode(qcCameraDirector::kPostRace);
        director->finished = 0;
    }
    PlayMusic(track_name, "finish");
}

void qcClient::SetPlayerPosition(u8 player, u8 position)
{
    qcClientPlayer* target = GetPlayer(player);
    if (target == nullptr) {
        return;
    }
    target->lap_data.overall_position = position;
    // The plan view's places are by keyframe entry.
    if (racing_slot[player]) {
        u32 entry = 0;
        for (u32 i = 0; i < player; ++i) {
            entry += racing_slot[i] ? 1 : 0;
        }
        blade_places[entry] = position;
    }
}

void qcClient::SetPaused(bool isPaused, u8 player)
{
    pausing_player = player;
    const qcClientPlayer* target = GetPlayer(player);
    qsInGameMenuState* menuState = menus != nullptr ? menus->menu_state : nullptr;
    if (menuState != nullptr) {
        // Written for players of other consoles too.
        menuState->owner_port = target != nullptr ? target->controller_port : 0;
        menuState->owner_player = player;
    }
    if (target == nullptr || target->cid != own_connection) {
        return;
    }
    paused = isPaused;
    if (menus != nullptr && menus->pause_menu != nullptr) {
        BuildPauseMenu(player, *menus->pause_menu, *this, app != nullptr ? app->GetGUI() : nullptr, isPaused);
    }
    if (FiSoundDevice* sound = GetSoundDevice()) {
        if (isPaused) {
            sound->Pause();
        } else {
            sound->Resume();
        }
    }
}

void qcClient::CloseMenusForTrackLoad()
{
    qsInGameMenuState* menuState = menus != nullptr ? menus->menu_state : nullptr;
    if (menuState == nullptr || menuState->IsIdle()) {
        return;
    }
    menuState->CloseMenus(true);
    if (qcGUI* gui = app != nullptr ? app->GetGUI() : nullptr) {
        gui->menu_open = false;
    }
}

void qcClient::RaceResults(float, const FcArray<u8>& places)
{
    // Results after the link went belong to a session that is over.
    if (state == kStateStarted || state == kStateFrontEnd) {
        return;
    }
    if (state == kStateLobby || state == kStateWaiting) {
        for (qcClientPlayer* player : players) {
            if (player != nullptr && player->state == qiPlayer::kStateSpectator && server != nullptr) {
                server->SetPlayerState(player->pid, qiPlayer::kStateReady);
            }
        }
        return;
    }
    // The race's end travels unreliably: results reaching a console that is
    // still racing mean it was lost, so the race ends here first (post-race
    // cameras, music, the recording's tail) as it would have.
    if (state == kStateRacing) {
        EnterFinishedState(qcServer::kNoWinner);
    }
    StopClock();
    const bool network = IsNetworkGame();
    qcClientPlayer* racing[kPlayerSlots] = {};
    const u32 n = GetRacingPlayers(racing);
    for (u32 k = 0; k < n; ++k) {
        qcClientPlayer* player = racing[k];
        if (!(network && player->cid != own_connection)) {
            player->state = qiPlayer::kStateRaceOver;
        }
        // The k-th entry only when it exists.
        player->final_place = k < places.count ? places[k] : 0;
        SetResult(*player, player->final_place != 0);
        if (recording != nullptr && state != kStateReplay && state != kStateSavedReplay) {
            recording->StoreLapData(*player);
        }
    }
    // The racing humans' best laps and top speeds are record candidates of
    // the track when the front end knows it.
    u32 trackIndex = 0;
    qiProgressDatabase* progress = GetProgressDatabase();
    if (progress != nullptr && FrontEndTrackTable::Get().FindRecordTables(track_name, trackIndex)) {
        for (u32 k = 0; k < n; ++k) {
            const qcClientPlayer* player = racing[k];
            if (player->control_method == qiPlayer::kControlHuman) {
                const float topSpeed = player->proxy != nullptr ? player->proxy->top_speed : 0.0f;
                progress->InsertTrackRecords(trackIndex, player->lap_data.best_lap_time, topSpeed);
            }
        }
    }
    paused = false;
    race_over = true;
    if (trace_states) {
        // Each racer by the name the results board gives it: an AI pilot
        // has no profile name, only its character's.
        for (u32 k = 0; k < n; ++k) {
            const u32 pid = racing[k]->pid;
            const FcString name = pid < kPlayerSlots ? GetStandingsName(results[pid]) : racing[k]->profile.name;
            std::fprintf(stderr, "result %u: %s place %u\n", static_cast<unsigned>(pid), name.GetChars(),
                         static_cast<unsigned>(racing[k]->final_place));
        }
    }
}

void qcClient::FinishResults()
{
    const bool network = IsNetworkGame();
    const bool remote = app != nullptr && app->HasRemoteConsoles();
    // Without an application nobody watches a replay: the session leaves.
    if (time_trial_start || network || remote || !local_server || app == nullptr) {
        if (server != nullptr) {
            server->LeaveRace(own_connection);
        } else {
            ReturnToLobby();
        }
        return;
    }
    PlayLastRace();
}

void qcClient::ReadyLaunchGuestPlayers()
{
    // Without a front end nobody presses ready in a lobby screen: a guest's
    // own pilots are ready for the next event at once (the server has put
    // them back in its lobby, which it tells with this notification).
    if (!restart_event || local_server || server == nullptr) {
        return;
    }
    for (qcClientPlayer* player : players) {
        if (player != nullptr && player->cid == own_connection) {
            player->state = qiPlayer::kStateReady;
            server->SetPlayerState(player->pid, qiPlayer::kStateReady);
        }
    }
}

void qcClient::ReturnToLobby()
{
    // A console that waited out the race in the lobby has nothing to
    // unload. The host's own session may read as in the lobby with its race
    // still loaded (an online server puts it there with the results): that
    // race is unloaded below, or the next event's load would count as a
    // second load of this one and never come.
    const bool loaded = p_track != nullptr || load_count != 0;
    if (IsNetworkGame() && (state == kStateLobby || state == kStateWaiting) && !loaded) {
        for (qcClientPlayer* player : players) {
            if (player != nullptr && player->state == qiPlayer::kStateSpectator && server != nullptr) {
                server->SetPlayerState(player->pid, qiPlayer::kStateReady);
            }
        }
        ReadyLaunchGuestPlayers();
        return;
    }
    StopClock();
    paused = false;
    // Back in the lobby there are no results left to answer.
    race_over = false;
    const bool remote = app != nullptr && app->HasRemoteConsoles();
    for (qcClientPlayer* player : players) {
        if (player == nullptr) {
            continue;
        }
        if (!remote) {
            player->state = qiPlayer::kStateLobby;
        } else if (player->cid == own_connection && player->state != qiPlayer::kStateLobby) {
            player->state = qiPlayer::kStateReady;
        }
    }
    if (state == kStateReplay) {
        replay = false;
    }
    UnloadRace();
    if (menus != nullptr) {
        menus->CloseAll();
        if (qsInGameMenuState* menuState = menus->menu_state) {
            menuState->CloseForLobby();
        }
    }
    state = kStateLobby;
    NoteState();
    if (remote) {
        ReadyLaunchGuestPlayers();
    }
}

void qcClient::PlayerStateChanged(u8 player, u32 newState)
{
    qcClientPlayer* changed = GetPlayer(player);
    if (changed == nullptr) {
        return;
    }
    const u32 old = changed->state;
    changed->state = newState;
    if (newState != qiPlayer::kStateSpectator || old != qiPlayer::kStateRacing) {
        return;
    }
    // The racer became a spectator: its blade leaves the race.
    qcBladeProxy* proxy = changed->proxy;
    if (proxy == nullptr) {
        return;
    }
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->ForgetTarget(proxy);
    }
    if (p_track != nullptr) {
        p_track->RemoveProxy(proxy);
    }
    changed->proxy = nullptr;
    for (qsLocalPlayer& slot : local_players) {
        if (slot.player == changed) {
            if (slot.visor != nullptr) {
                slot.visor->Destroy();
                slot.visor = nullptr;
            }
        }
    }
    proxy->Destroy();
}
