// Pausing from the players' START buttons, the answers of the pause menu and
// its are-you-sure popup, and the prompt that asks for a missing controller.
#include "client/session/qcClient.h"

#include "client/input/qiInputController.h"
#include "client/menus/PauseMenu.h"
#include "client/menus/PostRaceMenus.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/TrimPortMessage.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "services/input/FiInputController.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FiSoundDevice.h"

#include <cstdio>

namespace {

// The first '0' of the text becomes the digit.
FcString WithDigit(const FcString& text, char digit)
{
    const s32 at = text.FindChar('0');
    if (at < 0) {
        return text;
    }
    const u32 i = static_cast<u32>(at);
    const char put[2] = {digit, '\0'};
    return text.Left(i) + put + text.Right(text.GetLength() - i - 1);
}

u32 PortOf(const qsLocalPlayer& slot)
{
    return slot.controller != nullptr && slot.controller->device != nullptr ? slot.controller->device->GetPort() : 0;
}

}  // namespace

void qcClient::BuildControllerPrompt()
{
    if (port_map.GetCount() == 0 || prompt_lines.count != 0) {
        return;
    }
    const auto first = port_map.Begin();
    if (first.node == nullptr) {
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(first.node->key + 1));
    const FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
    prompt_title = WithDigit(text.Lookup(FcString("xbox_controller_removed_title")), number[0]);
    prompt_message = WithDigit(text.Lookup(FcString("xbox_controller_removed_message")), number[0]);
    TrimPortMessage(state == kStateRacing, prompt_message);
    WordWrap(prompt_message, prompt_lines, GetGameFonts().Get(2), kPromptWrapWidth, FcString(" "));
}

void qcClient::HandlePauseInput()
{
    const bool racing = state == kStateRacing || state == kStateFinished;
    const bool replaying = state == kStateReplay || state == kStateSavedReplay;
    s32 requester = -1;
    for (const qsLocalPlayer& slot : local_players) {
        const qcYoke& yoke = slot.yoke;
        bool request = false;
        if (racing) {
            request = slot.player != nullptr && slot.player->state != qiPlayer::kStateSpectator &&
                      qcYoke::IsPositivePressEdge(yoke.menu_start);
        } else if (replaying && slot.controller != nullptr) {
            if (state == kStateSavedReplay && !attract) {
                request = qcYoke::IsPositivePressEdge(yoke.menu_start) && IsOnReplayMenuPort(slot);
            } else {
                request = qcYoke::IsPositivePressEdge(yoke.menu_a) || qcYoke::IsPositivePressEdge(yoke.menu_start);
            }
        }
        if (!request) {
            continue;
        }
        // The last slot that asks wins. In a replay the press is only
        // noted: the replay's own menus answer it.
        pause_port = static_cast<u8>(PortOf(slot));
        requester = slot.player != nullptr ? static_cast<s32>(slot.player->pid) : -1;
    }
    s32 answer = 0;
    if (paused && requester < 0 && menus != nullptr && menus->pause_menu != nullptr && menus->IsMenuStateIdle() &&
        !menus->IsConfirmShown()) {
        answer = UpdatePauseMenu(*menus->pause_menu, *this);
        if ((answer == PauseMenu::kOptions || answer == PauseMenu::kMultiplayerOptions) &&
            menus->menu_state != nullptr) {
            BuildOptionsMenu(*menus->menu_state, *this, false, answer == PauseMenu::kMultiplayerOptions);
        }
    }
    if (racing) {
        // The server toggles the pause and tells every console; a second
        // START from the player who paused resumes.
        if (requester >= 0) {
            if (server != nullptr) {
                server->TogglePause(static_cast<u8>(requester));
            }
        } else {
            HandlePauseMenuAnswer(answer);
        }
        return;
    }
    // A replay pauses with the session.
    if (replaying && paused && !attract && replay_panel.paused == 0) {
        replay_panel.paused = 1;
        replay_panel.activated = 0;
        UpdateReplayPlayback();
    }
}

void qcClient::HandlePauseMenuAnswer(s32 answer)
{
    switch (answer) {
    case PauseMenu::kResume:
        if (server != nullptr) {
            server->TogglePause(pausing_player);
        }
        break;
    case PauseMenu::kRestart:
    case PauseMenu::kExit:
        if (menus != nullptr) {
            menus->restart_asked = answer == PauseMenu::kRestart;
            OpenQuitConfirm(menus->pause_menu != nullptr ? menus->pause_menu->value2 : 0, "ingame_lose_progress");
        }
        break;
    default:
        break;
    }
}

void qcClient::OpenQuitConfirm(u8 owner, const char* warningKey)
{
    if (menus == nullptr || menus->confirm_menu == nullptr) {
        return;
    }
    // A confirmation left behind (its menu kept while hidden) goes first,
    // so that the new one says what is asked now.
    if (menus->confirm_menu->value1 == 0) {
        DestroyPopupMenu(*menus->confirm_menu);
    }
    menus->confirm_menu->value2 = owner;
    BuildQuitConfirmMenu(true, *menus->confirm_menu, *this, warningKey);
}

bool qcClient::RetireWithGuests()
{
    const bool racing = state != kStateSavedReplay;
    bool allLeft = racing && RetireLocalPlayer(pausing_player);
    qcClientPlayer* pauser = GetPlayer(pausing_player);
    if (!IsNetworkGame() || pauser == nullptr) {
        return allLeft;
    }
    // The guests of the quitting player's account leave with it.
    const qiClientOnlineManager* online = GetClientOnlineManager();
    const FcArray<qsOnlinePlayerInfo>* signedIn = online != nullptr ? online->GetLoggedOnPlayers() : nullptr;
    u64 account = 0;
    for (u32 i = 0; signedIn != nullptr && i < signedIn->count; ++i) {
        if ((*signedIn)[i].port == pauser->controller_port && (*signedIn)[i].guest == 0) {
            account = (*signedIn)[i].user_id;
        }
    }
    bool marked[kLocalSlots] = {};
    for (u32 k = 0; k < kLocalSlots && account != 0; ++k) {
        const qsLocalPlayer& slot = local_players[k];
        const u32 port = slot.player != nullptr ? slot.player->controller_port : ~0u;
        for (u32 i = 0; slot.player != nullptr && i < signedIn->count; ++i) {
            const qsOnlinePlayerInfo& entry = (*signedIn)[i];
            marked[k] = marked[k] || (entry.port == port && entry.guest != 0 && entry.user_id == account);
        }
    }
    bool pauserMarked = false;
    for (u32 k = 0; k < kLocalSlots; ++k) {
        pauserMarked = pauserMarked || (marked[k] && local_players[k].player == pauser);
    }
    // Asked for as ready, the player watches the rest of the race (an
    // online server makes it a spectator) and is ready for the next one.
    if (!pauserMarked) {
        pauser->state = qiPlayer::kStateSpectator;
        if (server != nullptr) {
            server->SetPlayerState(pauser->pid, qiPlayer::kStateReady);
        }
    }
    for (u32 k = 0; k < kLocalSlots; ++k) {
        qcClientPlayer* player = local_players[k].player;
        if (!marked[k] || player == nullptr) {
            continue;
        }
        player->state = qiPlayer::kStateSpectator;
        if (server != nullptr) {
            server->SetPlayerState(player->pid, qiPlayer::kStateReady);
        }
        allLeft = RetireLocalPlayer(player->pid) || allLeft;
    }
    return allLeft;
}

void qcClient::HandleQuitConfirm()
{
    if (menus == nullptr || menus->confirm_menu == nullptr) {
        return;
    }
    const s32 answer = UpdateConfirmMenu(*menus->confirm_menu, *this);
    if (answer == PostRaceMenus::kConfirmNo) {
        DestroyPopupMenu(*menus->confirm_menu);
        menus->confirm_menu->value1 = 0;
        menus->restart_asked = false;
        menus->save_after_confirm = false;
        if (state == kStateReplay || state == kStateSavedReplay) {
            menus->replay_save_blocked = 1;
        }
        return;
    }
    if (answer != PostRaceMenus::kConfirmYes) {
        return;
    }
    // The mark is used once: a later way out of another race saves nothing
    // unless asked again.
    if (menus->save_after_confirm && app != nullptr) {
        app->RequestReplaySave(recording);
    }
    menus->save_after_confirm = false;
    if (state == kStateReplay || state == kStateSavedReplay) {
        // A replay's menus leave the playback as its end does. The last
        // race's player retires as from any race (its results are in, so
        // the server has nothing left to take from it); a saved replay's
        // players only play back.
        if (state == kStateReplay) {
            RetireLocalPlayer(pausing_player);
        }
        DestroyPopupMenu(*menus->confirm_menu);
        menus->confirm_menu->value1 = 0;
        menus->ClosePostRaceMenus();
        LeavePlayback();
        return;
    }
    if (menus->post_race_menu != nullptr && menus->post_race_menu->value2 != 0) {
        menus->post_race_menu->value2 = 0;
        menus->post_race_open = 0;
    }
    const bool restart = menus->restart_asked;
    menus->restart_asked = false;
    DestroyPopupMenu(*menus->confirm_menu);
    menus->confirm_menu->value1 = 0;
    if (menus->pause_menu != nullptr) {
        menus->pause_menu->value1 = 0;
    }
    if (!IsNetworkGame()) {
        // The quitting player retires before the race is left. The first
        // player's retirement ends the race with its results, which enter
        // the laps driven so far into the track's records; another's leaves
        // the race running, so the results are asked for here, or its laps
        // would go with the race.
        RetireLocalPlayer(pausing_player);
        const bool running = state == kStateRacing || state == kStateFinished;
        if (running && !race_over && !end_sent && local_server && server != nullptr) {
            end_sent = true;
            server->EndRace(own_connection);
        }
        LeaveRaceFromMenu(restart);
        return;
    }
    // A network race: the quitting player (and its account's guests)
    // watch; the console leaves once all of its players do.
    const bool allLeft = RetireWithGuests();
    u32 watching = 0;
    u32 inRace = 0;
    for (const qsLocalPlayer& slot : local_players) {
        if (slot.player == nullptr) {
            continue;
        }
        ++inRace;
        const u32 out = allLeft ? qiPlayer::kStateWinnerShown : qiPlayer::kStateSpectator;
        watching += slot.player->state == out || slot.player->state == qiPlayer::kStateSpectator ? 1 : 0;
    }
    if (watching == inRace) {
        LeaveRaceFromMenu(restart);
    }
}

void qcClient::LeaveRaceFromMenu(bool restart)
{
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->Resume();
    }
    // A race the menus started goes back to them; without a front end to
    // go back to (a launch race, asked for again and again), quitting ends
    // the program. Restarting leaves the race and asks for the event again
    // from the lobby.
    if (!restart && app != nullptr && (app->GetGUI() == nullptr || restart_event)) {
        app->RequestQuit();
        return;
    }
    if (restart) {
        restart_once = restart_once || !restart_event;
        restart_event = true;
    }
    if (server != nullptr) {
        server->LeaveRace(own_connection);
    } else {
        ReturnToLobby();
    }
    if (state == kStateSavedReplay || state == kStateReplay) {
        for (u8 i = 0; i < kPlayerSlots; ++i) {
            if (players[i] != nullptr && (state == kStateSavedReplay || players[i]->control_method != 0)) {
                DropPlayer(i);
            }
        }
    }
}

void qcClient::MapControllerPort(u32 port, qsLocalPlayer* slot)
{
    if (slot != nullptr) {
        port_map.Set(port, slot);
    }
}
