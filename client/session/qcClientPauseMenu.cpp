// The pause menu over a paused race and the are-you-sure popup of its
// restart and quit answers.
#include "client/session/qcClient.h"

#include "client/app/qcClientApp.h"
#include "client/app/qsGameFonts.h"
#include "client/session/qcClientPlayer.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcOverlayMenu.h"
#include "server/race/qiServerConnection.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FiSoundDevice.h"

#include <new>

namespace {

FcString Text(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// The second line of a menu: which button goes back, which chooses.
FcString Hint(const char* backKey, const char* selectKey)
{
    // The back button stands on the left and the select button on the right, so the letter comes
    // first in one half and last in the other.
    return FcString("B ") + Text(backKey) + "        " + Text(selectKey) + " A";
}

// Returns null when the allocation fails. The builders then stop early, and updating and drawing
// both skip a popup without a menu.
qcOverlayMenu* NewMenu(const char* titleKey, const char* backKey)
{
    qcOverlayMenu* menu = new (std::nothrow) qcOverlayMenu(true, 3, 0.0f, 30.0f);
    if (menu != nullptr) {
        menu->title = Text(titleKey);
        menu->subtitle = Hint(backKey, "gui_select");
    }
    return menu;
}

// Frees the menu but keeps the popup itself and its owner. Closing twice is harmless, since the
// pointer is cleared after the delete.
void Close(qsPopupMenu* popup)
{
    if (popup == nullptr) {
        return;
    }
    delete popup->menu;
    popup->menu = nullptr;
    popup->a = 0;
}

float MenuFrameSeconds()
{
    return FcFrameClock::Global().application_frame_seconds;
}

// This frame's answer of an open popup driven by its owner's controller:
// the chosen item's id, backAnswer when backed out of, 0 for none yet.
s32 ReadAnswer(qsPopupMenu& popup, qsLocalPlayer* players, s32 backAnswer)
{
    // The menu is dereferenced at once, so callers must first check that the popup has one.
    qcOverlayMenu& menu = *popup.menu;
    menu.owner = popup.b;
    const s32 answer = menu.Update(MenuFrameSeconds(), players);
    if (answer == qcOverlayMenu::kBack) {
        return backAnswer;
    }
    // The range check covers a menu with no items, where an accepted selection would index past
    // the end; that case counts as no answer.
    if (answer == qcOverlayMenu::kAccepted && menu.selected < menu.items.count) {
        return menu.items[menu.selected].id;
    }
    return 0;
}

}  // namespace

// Turns the player's pid into a local slot, which becomes the menu's owner; a pid that matches no
// local player falls back to slot 0. With show false the menu is only hidden, and its object stays
// until the next Close.
void qcClient::BuildPauseMenu(u8 player, bool show)
{
    if (pause_menu == nullptr) {
        return;
    }
    u8 local = 0;
    for (u8 k = 0; k < kLocalSlots; ++k) {
        if (local_players[k].player != nullptr && local_players[k].player->pid == player) {
            local = k;
        }
    }
    pause_menu->b = local;
    if (!show) {
        pause_menu->a = 0;
        return;
    }
    // Must come before the popup is marked open, because Close clears that mark.
    Close(pause_menu);
    pause_menu->a = 1;
    qcOverlayMenu* menu = NewMenu("paused_title", "gui_resume");
    pause_menu->menu = menu;
    if (menu == nullptr) {
        return;
    }
    menu->AddItem(Text("paused_resume"), kPauseResume);
    if (!IsNetworkGame()) {
        menu->AddItem(Text("paused_restart"), kPauseRestart);
    }
    menu->AddItem(Text("paused_exit"), kPauseExit);
    // In split screen the title says whose menu it is.
    u32 locals = 0;
    for (const qsLocalPlayer& slot : local_players) {
        locals += slot.player != nullptr ? 1 : 0;
    }
    const qcClientPlayer* owner = local_players[local].player;
    // With two local players, the one in slot 1 and without a profile name gets "( P2 )" after the
    // title. The single digit limits this to slots 0 to 8.
    if (locals > 1 && owner != nullptr) {
        FcString name = owner->profile.name;
        if (name.IsEmpty()) {
            char letter[8] = {'P', static_cast<char>('1' + local), '\0'};
            name = FcString(letter);
        }
        menu->title = menu->title + " ( " + name + " )";
    }
    menu->Layout();
    menu->selected = 0;
}

s32 qcClient::UpdatePauseMenu()
{
    if (pause_menu == nullptr || pause_menu->menu == nullptr || pause_menu->a == 0) {
        return 0;
    }
    // Backing out of the pause menu counts as choosing to resume.
    return ReadAnswer(*pause_menu, local_players, kPauseResume);
}

void qcClient::HandlePauseMenuAnswer(s32 answer)
{
    switch (answer) {
    case kPauseResume:
        if (server != nullptr) {
            server->TogglePause(pausing_player);
        }
        break;
    case kPauseRestart:
        // Restart and exit share one popup, so this flag carries the choice until
        // HandleQuitConfirm reads it.
        restart_asked = true;
        BuildQuitConfirmMenu("ingame_lose_progress", pause_menu != nullptr ? pause_menu->b : 0);
        break;
    case kPauseExit:
        restart_asked = false;
        BuildQuitConfirmMenu("ingame_lose_progress", pause_menu != nullptr ? pause_menu->b : 0);
        break;
    default:
        break;
    }
}

void qcClient::BuildQuitConfirmMenu(const char* warningKey, u8 owner)
{
    if (confirm_menu == nullptr) {
        return;
    }
    Close(confirm_menu);
    confirm_menu->a = 1;
    confirm_menu->b = owner;
    qcOverlayMenu* menu = NewMenu("gui_are_you_sure", "gui_back");
    confirm_menu->menu = menu;
    if (menu == nullptr) {
        return;
    }
    if (warningKey != nullptr) {
        menu->AddText(Text(warningKey), 0, 300);
    }
    menu->AddItem(Text("gui_no"), kConfirmNo);
    menu->AddItem(Text("gui_yes"), kConfirmYes);
    menu->Layout();
    // The selection starts on the first answer, past the warning's lines.
    menu->selected = 0;
    // If the warning takes two text lines, the selection moves from 0 to 2, the "no" item, so a
    // hasty press doesn't leave the race. The bound keeps the index on the last item if all are
    // text.
    while (menu->selected + 1 < menu->items.count && menu->items[menu->selected].kind == qsOverlayMenuItem::kText) {
        ++menu->selected;
    }
}

s32 qcClient::UpdateConfirmMenu()
{
    if (confirm_menu == nullptr || confirm_menu->menu == nullptr || confirm_menu->a == 0) {
        return 0;
    }
    return ReadAnswer(*confirm_menu, local_players, kConfirmNo);
}

// "No" closes just this popup, leaving the pause menu underneath as it was. "Yes" closes both and
// leaves the race or the program.
void qcClient::HandleQuitConfirm()
{
    const s32 answer = UpdateConfirmMenu();
    if (answer == kConfirmNo) {
        Close(confirm_menu);
        restart_asked = false;
        return;
    }
    if (answer != kConfirmYes) {
        return;
    }
    Close(confirm_menu);
    Close(pause_menu);
    // Copied and then cleared, so that the choice doesn't carry over to the next popup.
    const bool restart = restart_asked;
    restart_asked = false;
    if (FiSoundDevice* sound = GetSoundDevice()) {
        // Done ahead of the branches below, so both quitting and restarting resume the sound.
        sound->Resume();
    }
    // Without a front end to go back to, quitting ends the program;
    // restarting leaves the race and asks for the event again from the
    // lobby.
    if (!restart && app != nullptr) {
        app->quit_requested = true;
        return;
    }
    if (restart) {
        // Set before the race is left, so the request is already in place when the lobby is
        // reached.
        restart_event = true;
    }
    if (server != nullptr) {
        server->LeaveRace(own_connection);
    } else {
        ReturnToLobby();
    }
}

void qcClient::CloseInRaceMenus()
{
    Close(pause_menu);
    Close(confirm_menu);
}

// Draws one menu at most. An open confirmation hides the pause menu, even if its own menu could
// not be allocated.
void qcClient::DrawInRaceMenus()
{
    qcOverlayMenu* menu = nullptr;
    if (confirm_menu != nullptr && confirm_menu->a != 0) {
        menu = confirm_menu->menu;
    } else if (pause_menu != nullptr && pause_menu->a != 0) {
        menu = pause_menu->menu;
    }
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (menu == nullptr || device == nullptr) {
        return;
    }
    BeginScreenBatch(static_cast<float>(device->GetWidth()), static_cast<float>(device->GetHeight()));
    menu->Draw(1.0f);
    // The menu leaves its title and hint queued.
    FlushGameFonts(GetGameFonts());
    FcPrimitiveBatch::Get().End();
}
