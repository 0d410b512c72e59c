// The session's frame: the scaled frame time, then the update that runs
// each client state's work.
#include "client/session/qcClient.h"

#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "cameras/qcCameraDirector.h"
#include "client/hud/qcRaceHud.h"
#include "client/input/qcInput.h"
#include "client/input/qiInputController.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/replay/qcRaceReplay.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "platform/input/ScriptedPadCalls.h"
#include "server/race/qcServer.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "services/input/FiInputController.h"
#include "sim/server/qcServerTrack.h"
#include "track/qcClientTrack.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace {

constexpr float kFrameStep = 1.0f / 24.0f;
constexpr float kDimRise = 1.5f;
constexpr float kDimFall = 4.0f;

void StopGameClock(FcFrameClock& clock)
{
    if (clock.game_running) {
        clock.game_running = false;
        clock.game_frame_ms = 0;
        clock.game_frame_seconds = 0.0f;
    }
}

}  // namespace

void qcClient::NoteState()
{
    if (trace_states && (state_trace_count == 0 || state_trace[state_trace_count - 1] != state)) {
        std::fprintf(stderr, "client state %u\n", state);
        // Pad scripts may wait for it.
        platform::ScriptedPadCalls::ReportTraceLine("client state " + std::to_string(state));
    }
    if (state_trace_count != 0 && state_trace[state_trace_count - 1] == state) {
        return;
    }
    if (state_trace_count < kStateTraceSize) {
        state_trace[state_trace_count++] = state;
    }
}

void qcClient::TraceLocalSpeeds(float dt)
{
    if (released_time < 0.0f || state != kStateRacing) {
        return;
    }
    const s32 before = static_cast<s32>(released_time);
    released_time += dt;
    if (!trace_states || static_cast<s32>(released_time) == before) {
        return;
    }
    // Each whole second after the release: what each local player's blade
    // shows, its speed as its dial reads it and how far it steers.
    for (const qsLocalPlayer& slot : local_players) {
        if (slot.player != nullptr && slot.player->proxy != nullptr) {
            const qsBladeState& shown = slot.player->proxy->display_state;
            const float mph = shown.velocity.Length() * 2.25f;
            std::fprintf(stderr, "speed %s at %d s: %.0f mph, steering %.2f\n", slot.player->profile.name.GetChars(),
                         static_cast<int>(released_time), mph, shown.steer);
        }
    }
}

bool qcClient::IsNetworkGame() const
{
    const qcGUI* gui = app != nullptr ? app->GetGUI() : nullptr;
    return gui != nullptr ? gui->race_settings.online != 0 : settings.online != 0;
}

bool qcClient::IsMenuOpen() const
{
    return menus != nullptr && menus->IsAnyOpen();
}

u32 qcClient::GetRacingPlayers(qcClientPlayer** out) const
{
    u32 n = 0;
    for (qcClientPlayer* player : players) {
        if (player != nullptr && qiPlayer::TakesPart(player->state)) {
            out[n++] = player;
        }
    }
    return n;
}

s32 qcClient::CountHumanPlayers() const
{
    s32 n = 0;
    for (const qcClientPlayer* player : players) {
        n += player != nullptr && player->control_method == qiPlayer::kControlHuman ? 1 : 0;
    }
    return n;
}

FsFrameTime qcClient::GetFrameTime(const FsFrameTime& real) const
{
    // The frame step and the reversal are one-shot requests: this record is
    // the session's, so they are cleared here.
    qcClient& self = const_cast<qcClient&>(*this);
    float speed = 1.0f;
    if ((state == kStateReplay || state == kStateSavedReplay) && recording != nullptr) {
        speed = recording->playback_speed;
    }
    float dt = 0.0f;
    if (frame_step) {
        dt = kFrameStep;
        self.frame_step = false;
    } else {
        if (pending_reversal) {
            if (recording != nullptr) {
                recording->ReverseDirection();
            }
            speed = 1.0f;
            self.pending_reversal = false;
        }
        dt = real.dt * speed;
    }
    FcFrameClock& clock = FcFrameClock::Global();
    if (paused && !IsNetworkGame()) {
        dt = 0.0f;
        StopGameClock(clock);
    } else if (dt > 0.0f) {
        if (!clock.game_running) {
            clock.game_running = true;
            clock.game_skip = true;
        }
    } else {
        StopGameClock(clock);
    }
    return {dt, dt > 0.0f ? 1.0f / dt : FLT_MAX};
}

void qcClient::HandleControllerChanges()
{
    if (input == nullptr) {
        return;
    }
    input->ScanDevices();
    // A controller whose pad was pulled out leaves the set (so that the pad
    // plugged in again gets a new one); a slot with a player waits for its
    // port, the race pausing once per loss.
    for (qsLocalPlayer& slot : local_players) {
        if (slot.controller == nullptr) {
            continue;
        }
        bool listed = false;
        for (u32 i = 0; i < input->controllers.count; ++i) {
            listed = listed || input->controllers.items[i] == slot.controller;
        }
        if (!listed) {
            // The set dropped it: the slot waits for a new one.
            slot.controller = nullptr;
            continue;
        }
        if (input->IsDeviceConnected(slot.controller)) {
            continue;
        }
        // The device keeps a pulled-out entry (idle) for as long as it
        // runs, so its port can still be read.
        const u32 port = slot.controller->device != nullptr ? slot.controller->device->GetPort() : 0;
        bool remember = slot.player != nullptr;
        if (state == kStateSavedReplay) {
            // A saved replay belongs to whoever holds the menus: only that
            // controller is waited for, the replay paused on its panel.
            const qcGUI* gui = app != nullptr ? app->GetGUI() : nullptr;
            remember = gui != nullptr && gui->locked_record == &slot;
            if (remember) {
                replay_panel.paused = 1;
                RestoreReplayPanel(true);
            }
        } else if (state == kStateReplay && remember) {
            replay_panel.paused = 1;
            RestoreReplayPanel(false);
        }
        if (remember) {
            if (port_map.Find(port) == nullptr) {
                port_map.Set(port, &slot);
            }
            // The pause this loss brings is this controller's to answer.
            if (!paused && menus != nullptr && menus->pause_menu != nullptr && menus->menu_state != nullptr) {
                menus->pause_menu->value2 = static_cast<u8>(&slot - local_players);
                menus->menu_state->owner_port = static_cast<u8>(port);
            }
        } else {
            slot.kind = qsLocalPlayer::kFree;
        }
        input->RemoveController(slot.controller);
        slot.controller = nullptr;
    }
    // A controller in a port that a slot waits for goes back to that slot.
    for (u32 i = 0; i < input->controllers.count; ++i) {
        qiInputController* controller = input->controllers.items[i];
        const u32 port = controller->device != nullptr ? controller->device->GetPort() : 0;
        qsLocalPlayer* const* waiting = port_map.Find(port);
        if (waiting == nullptr) {
            continue;
        }
        qsLocalPlayer& slot = **waiting;
        slot.controller = controller;
        slot.kind = qsLocalPlayer::kJoined;
        port_map.Remove(port);
        // Made anew for whichever controller is still missing.
        prompt_lines = FcArray<FcString>();
        prompt_title = FcString();
        prompt_message = FcString();
    }
    BuildControllerPrompt();
    RequestPauseForMissingController();
    // New controllers bind to the free slots in order; a slot waiting for
    // its own controller takes no other. From the intro to the results the
    // field is set: a pad plugged in then waits for the lobby.
    if (state >= kStateIntro && state <= kStateFinished) {
        return;
    }
    for (u32 i = 0; i < input->controllers.count; ++i) {
        qiInputController* controller = input->controllers.items[i];
        bool bound = false;
        for (const qsLocalPlayer& slot : local_players) {
            bound = bound || slot.controller == controller;
        }
        if (bound) {
            continue;
        }
        // A slot seated without a pad (the two-player select seats every
        // slot at once) takes one too, before the free slots: the second
        // half of a keyboard shared there, or a pad plugged in there.
        qsLocalPlayer* seated = nullptr;
        qsLocalPlayer* free = nullptr;
        for (qsLocalPlayer& slot : local_players) {
            if (slot.controller != nullptr || IsWaitingForController(slot)) {
                continue;
            }
            if (seated == nullptr && slot.player != nullptr &&
                (slot.kind == qsLocalPlayer::kWaiting || slot.kind == qsLocalPlayer::kJoined)) {
                seated = &slot;
            }
            if (free == nullptr && slot.kind == qsLocalPlayer::kFree) {
                free = &slot;
            }
        }
        if (seated != nullptr) {
            seated->controller = controller;
        } else if (free != nullptr) {
            free->controller = controller;
            free->kind = qsLocalPlayer::kControllerBound;
        }
    }
}

void qcClient::RestoreReplayPanel(bool playWhenAvailable)
{
    if (replay_panel.keep_minimised == 0) {
        replay_panel.minimised = 0;
    }
    replay_panel.keep_minimised = 0;
    // Play under the thumb when the pad comes back: asked for whenever it
    // is available, or (the replay just run) unless the playback is over.
    const qsReplayOverlay::Context context = ReplayPanelContext();
    if (playWhenAvailable) {
        replay_panel.RequestReplayOverlayMode(qsReplayOverlay::kPlayPause, context);
    } else if (recording == nullptr || !recording->IsPlaybackAtEnd(context.playback_time)) {
        replay_panel.selected = static_cast<s32>(qsReplayOverlay::kPlayPause);
    }
}

bool qcClient::IsWaitingForController(const qsLocalPlayer& slot) const
{
    for (auto it = port_map.Begin(); it.node != nullptr; port_map.Next(it)) {
        if (it.node->value == &slot) {
            return true;
        }
    }
    return false;
}

void qcClient::RequestPauseForMissingController()
{
    if (port_map.GetCount() == 0) {
        pause_requested = false;
        return;
    }
    // The pause is a toggle: over a network the answer comes frames later,
    // and a second request would un-pause. One request per loss, made for
    // the player whose controller is missing.
    if (pause_requested || paused || state != kStateRacing || server == nullptr) {
        return;
    }
    const auto first = port_map.Begin();
    const qsLocalPlayer* slot = first.node != nullptr ? first.node->value : nullptr;
    if (slot != nullptr && slot->player != nullptr && GetPlayer(slot->player->pid) == slot->player) {
        pause_requested = true;
        server->TogglePause(slot->player->pid);
    }
}

void qcClient::SendLocalInputs(const FsFrameTime&)
{
    send_list.count = 0;
    for (u32 i = 0; i < kLocalSlots; ++i) {
        qsLocalPlayer& slot = local_players[i];
        // A pilot without a controller has nothing to send (the AI or
        // nobody drives it).
        if (slot.kind != qsLocalPlayer::kJoined || slot.player == nullptr || slot.controller == nullptr ||
            !qiPlayer::TakesPart(slot.player->state)) {
            continue;
        }
        qsPlayerInput item;
        item.player = slot.player->pid;
        item.yoke = slot.yoke;
        send_list.Add(item);
        // Respawn on the press edge only: a held button asks once.
        const bool held = slot.yoke.respawn.pressed != 0;
        if (held && !respawn_held[i] && server != nullptr && state == kStateRacing) {
            server->RespawnPlayer(slot.player->pid);
        }
        respawn_held[i] = held;
    }
    if (server != nullptr && send_list.count != 0) {
        server->SendInputs(send_list, last_server_time);
    }
}

bool qcClient::CheckOnlineFailure()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr || online->GetErrorText().IsEmpty()) {
        return false;
    }
    ResetToFrontEnd();
    state = kStateStarted;
    qcGUI* gui = app != nullptr ? app->GetGUI() : nullptr;
    if (restart_event && gui != nullptr) {
        StartEvent(gui->race_settings);
    } else if (app != nullptr && !app->IsFrontEndActive()) {
        app->EnterFrontEnd();
    }
    if (gui != nullptr) {
        // Nothing when the error screen is on top already.
        gui->PushScreen(qcGUI::kScreenOnlineError, true);
    }
    return true;
}

void qcClient::UpdateGlances(float dt)
{
    for (qcClientPlayer* player : players) {
        if (player != nullptr && player->proxy != nullptr) {
            player->proxy->UpdateGlance(dt);
        }
    }
}

void qcClient::UpdateRumble(float dt)
{
    // Only pilots the server has taken into the session feel their blade.
    for (qsLocalPlayer& slot : local_players) {
        if (slot.kind == qsLocalPlayer::kJoined && slot.player != nullptr && slot.controller != nullptr &&
            slot.controller->device != nullptr) {
            slot.player->UpdateRumble(slot.controller->device, dt);
        }
    }
}

void qcClient::StopRumble()
{
    // The pad repeats its last motor speeds on every poll: only a request
    // for zero stops them. The players' last outputs are kept, so that
    // racing goes on without a new start kick each frame.
    for (qsLocalPlayer& slot : local_players) {
        if (slot.controller != nullptr && slot.controller->device != nullptr) {
            slot.controller->device->SetRumble(0.0f, 0.0f);
        }
    }
}

void qcClient::BeginIntro(u32 next)
{
    for (qcClientPlayer* player : players) {
        if (player != nullptr && player->proxy != nullptr) {
            ResetProxyShot(*player->proxy);
        }
    }
    pending_state = next;
    replay_left = false;
    state = kStateIntro;
    NoteState();
    qcClient::UpdateCountdown(-1.0f);
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        director->SetMode(qcCameraDirector::kPreRace);
        director->finished = 0;
    }
}

void qcClient::Update(const FsFrameTime& real, const FsFrameTime& scaled)
{
    previous_paused = paused;
    const float target = paused || IsMenuOpen() ? 1.0f : 0.0f;
    if (dim_level < target) {
        dim_level = std::min(target, dim_level + kDimRise * real.dt);
    } else if (dim_level > target) {
        dim_level = std::max(target, dim_level - kDimFall * real.dt);
    }
    FillProxySessionView();
    NoteState();

    if (server == nullptr) {
        return;
    }
    const bool raceMode = app == nullptr || !app->IsFrontEndActive();
    if (IsNetworkGame() && raceMode && load_count != 0 && !s_linkUp()) {
        ResetToFrontEnd();
        NoteState();
        return;
    }
    if (raceMode && CheckOnlineFailure()) {
        NoteState();
        return;
    }

    HandleControllerChanges();
    const bool controllerMissing = port_map.GetCount() != 0;
    for (qsLocalPlayer& slot : local_players) {
        if (slot.controller != nullptr && !controllerMissing) {
            slot.controller->Update(slot.yoke);
            slot.controller->ApplyRepeat(slot.yoke);
        } else {
            slot.yoke.Reset();
        }
    }

    // The server is mid-update when it asks for a load: the answer goes on
    // the next frame.
    if (load_reply_pending) {
        load_reply_pending = false;
        if (state == kStateTrackLoaded) {
            if (p_track == nullptr) {
                overview.TakeTrack();
            }
            state = kStateLoadReported;
            NoteState();
            server->TrackLoaded(own_connection);
        }
    }
    // The results are answered a frame after they came; a guest's players
    // first see the board (A, or the hold after the last row, goes on).
    if (race_over && (local_server || app == nullptr || !HoldStandingsBoard(real.dt))) {
        race_over = false;
        FinishResults();
    }
    if (state == kStateFrontEnd) {
        ContinueRadioChatter();
        return;
    }
    if (menus != nullptr && menus->menu_state != nullptr) {
        menus->menu_state->Update(*this, real.dt);
    }
    StopRumble();
    qcCameraDirector* director = qcCameraDirector::Get();
    const bool network = IsNetworkGame();
    switch (state) {
    case kStateIntro: {
        if (director != nullptr && director->mode != qcCameraDirector::kPreRace) {
            director->SetMode(qcCameraDirector::kPreRace);
            director->finished = 0;
        }
        const bool replaying = pending_state == kStateReplay || pending_state == kStateSavedReplay;
        const bool ends = director == nullptr || p_track == nullptr || director->finished != 0 || replaying ||
                          time_trial_start || settings.time_trial != 0 || network;
        if (p_track != nullptr) {
            p_track->Update(scaled.dt);
        }
        if (ends) {
            if (replaying) {
                state = pending_state;
                NoteState();
                PlayMusic(track_name, "racing");
            } else {
                const bool skipped = director != nullptr && director->skipped != 0;
                if (director != nullptr) {
                    director->SetMode(qcCameraDirector::kInGame);
                }
                if (!ready_sent) {
                    if (trace_states && skipped) {
                        std::fprintf(stderr, "client intro skipped by a button\n");
                    }
                    ready_sent = true;
                    server->ReadyToStart(own_connection);
                    NoteState();
                }
            }
        }
        if (state == kStateIntro) {
            SendLocalInputs(scaled);
        }
        break;
    }
    case kStateReady:
        if (p_track != nullptr) {
            p_track->Update(scaled.dt);
        }
        break;
    case kStateRacing:
    case kStateFinished:
    case kStateReplay:
    case kStateSavedReplay: {
        const bool replaying = state == kStateReplay || state == kStateSavedReplay;
        if (replaying) {
            UpdateLastRacePlayback(scaled.dt);
            if (state != kStateReplay && state != kStateSavedReplay) {
                break;
            }
        }
        if (prediction_track != nullptr) {
            const float frame[2] = {scaled.dt, scaled.inverse_dt};
            for (qcClientPlayer* player : players) {
                if (player != nullptr && qiPlayer::TakesPart(player->state) && player->proxy != nullptr &&
                    player->proxy->local_sim != nullptr) {
                    player->proxy->PredictLocalBlade(frame);
                }
            }
            prediction_track->CollideSims();
            prediction_track->CollideWithTrack(scaled.dt);
        }
        if (p_track != nullptr) {
            p_track->Update(scaled.dt);
            UpdateVisorEffects(scaled.dt);
        }
        // An answer to the are-you-sure popup may end the race: nothing of
        // the race runs after it this frame.
        if (menus != nullptr && menus->IsConfirmShown()) {
            HandleQuitConfirm();
            break;
        }
        if (time_trial != nullptr) {
            const bool shown = time_trial->IsGhostVisible();
            time_trial->Update();
            if (shown && !time_trial->IsGhostVisible() && trace_states) {
                std::fprintf(stderr, "ghost lap %d ended\n", time_trial->GetLapRecords());
            }
        }
        TraceLocalSpeeds(scaled.dt);
        // A paused race stands still up to the pause menu. Over a network
        // the race goes on while one console is paused: its yokes move the
        // pause menu, so they neither drive its blades nor shake its pads.
        const bool frozen = paused && !network;
        if (!paused) {
            SendLocalInputs(scaled);
            UpdateGlances(scaled.dt);
            UpdateRumble(scaled.dt);
        }
        if (!frozen) {
            if (qcRaceHud* hud = qcRaceHud::Get()) {
                qcClientPlayer* views[kLocalSlots] = {};
                u32 viewCount = 0;
                for (u32 i = 0; i < kLocalSlots; ++i) {
                    qcClientPlayer* player = local_players[i].player;
                    if (player != nullptr && qiPlayer::TakesPart(player->state)) {
                        views[i] = player;
                        ++viewCount;
                    }
                }
                s32 message = -1;
                if (hud_message_time > 0.0f) {
                    hud_message_time -= scaled.dt;
                    message = hud_message_id;
                }
                hud->Update(players, scaled.dt, views, viewCount, static_cast<u32>(CountHumanPlayers()),
                            countdown_display, message, hud_message);
            }
            if (state == kStateFinished) {
                HandlePostRaceInput();
            }
            if (replaying && !attract) {
                HandleReplayMenus();
            }
        }
        if (menus == nullptr ||
            (menus->IsMenuStateIdle() && !menus->IsConfirmShown() && !menus->IsPostRaceShown())) {
            HandlePauseInput();
        }
        break;
    }
    default:
        break;
    }

    // The host ends the race once every blade has its place (or the field
    // has had a while to finish after the winner); the results follow.
    // An open post-race menu or confirmation holds the race's end.
    if (winner_seen && !end_sent && state == kStateFinished && local_server && !paused && !IsMenuOpen()) {
        finish_wait += real.dt;
        // The players see the standings before the replay takes over.
        const qcServer* race = GetLocalRaceServer();
        const bool placed = race != nullptr && race->IsEveryRacerPlaced() && !HoldStandingsBoard(real.dt);
        if (placed || finish_wait > kFinishWait) {
            end_sent = true;
            server->EndRace(own_connection);
        }
    }
    if (state == kStateFinished || (state == kStateRacing && network)) {
        StepStandingsBoard(scaled.dt);
    }
    if (state == kStateFinished && !local_server && !race_over) {
        NoteBoardSkip();
    }
    ContinueRadioChatter();
    NoteState();
}
