// Pausing from the players' START buttons, the answers of the pause menu and
// its are-you-sure popup, and the prompt that asks for a missing controller.
#include "client/session/qcClient.h"

#include "client/input/qiInputController.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/TrimPortMessage.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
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
                request = qcYoke::IsPositivePressEdge(yoke.menu_start) &&
                          (replay_menu_port == -1 || static_cast<u32>(replay_menu_port) == PortOf(slot));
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
    if (racing) {
        // The server toggles the pause and tells every console; a second
        // START from the player who paused resumes.
        if (requester >= 0) {
            if (server != nullptr) {
                server->TogglePause(static_cast<u8>(requester));
            }
        } else if (paused && menus != nullptr && !menus->IsConfirmShown()) {
            HandlePauseMenuAnswer(menus->UpdatePauseMenu(*this));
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
    case qcInRaceMenus::kPauseResume:
        if (server != nullptr) {
            server->TogglePause(pausing_player);
        }
        break;
    case qcInRaceMenus::kPauseRestart:
    case qcInRaceMenus::kPauseExit:
        if (menus != nullptr) {
            menus->restart_asked = answer == qcInRaceMenus::kPauseRestart;
            const u8 owner = menus->pause_menu != nullptr ? menus->pause_menu->b : 0;
            menus->BuildQuitConfirmMenu("ingame_lose_progress", owner);
        }
        break;
    default:
        break;
    }
}

void qcClient::HandleQuitConfirm()
{
    if (menus == nullptr) {
        return;
    }
    const s32 answer = menus->UpdateConfirmMenu(*this);
    if (answer == qcInRaceMenus::kConfirmNo) {
        menus->CloseConfirm();
        menus->restart_asked = false;
        return;
    }
    if (answer != qcInRaceMenus::kConfirmYes) {
        return;
    }
    menus->CloseConfirm();
    menus->ClosePause();
    const bool restart = menus->restart_asked;
    menus->restart_asked = false;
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
}

void qcClient::MapControllerPort(u32 port, qsLocalPlayer* slot)
{
    if (slot != nullptr) {
        port_map.Set(port, slot);
    }
}
