/*
 * Builds the pause popup for one race player and turns that player's input into a small answer
 * code. BuildPauseMenu looks up the local slot of the pausing player and keeps it in the popup's
 * value2, which UpdatePauseMenu later passes on as the menu's owner, while value1 serves as the
 * visible flag. The items carry PauseMenu constants as their ids, so an accepted id goes back to
 * the caller unchanged.
 */
#include "client/menus/PauseMenu.h"

#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/time/FcFrameClock.h"
#include "gui/GameRegion.h"
#include "gui/qcGUI.h"
#include "gui/qcOverlayMenu.h"
#include "server/race/qiClientOnlineManager.h"

#include <cstdio>
#include <cstring>

namespace {

// A signed-in entry on the local player's port is a guest of an account.
bool IsGuestOnPort(u32 port)
{
    const qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return false;
    }
    const FcArray<qsOnlinePlayerInfo>& players = *online->GetLoggedOnPlayers();
    for (u32 i = 0; i < players.count; ++i) {
        if (players[i].port == port && players[i].guest != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void BuildPauseMenu(u8 player, qsPopupMenu& popup, const qcClient& client, const qcGUI* gui, bool show)
{
    // Slot 0 stays the owner when no local slot holds this player.
    u8 local = 0;
    for (u8 k = 0; k < qcClient::kLocalSlots; ++k) {
        if (client.local_players[k].player != nullptr && client.local_players[k].player->pid == player) {
            local = k;
            break;
        }
    }
    popup.value2 = local;
    // Hiding clears the flag alone; the menu lives on until the next show destroys it.
    if (!show) {
        popup.value1 = 0;
        return;
    }
    DestroyPopupMenu(popup);
    popup.value1 = 1;
    qcOverlayMenu* menu = NewPopupOverlayMenu(3);
    popup.menu = menu;
    if (menu == nullptr) {
        return;
    }
    const bool network = gui != nullptr ? gui->race_settings.online != 0 : client.settings.online != 0;
    const qcClientPlayer* owner = client.local_players[local].player;
    menu->AddItem(PopupMenuText("paused_options"), PauseMenu::kOptions);
    if (network) {
        // An empty owner slot cannot be checked for a guest, so it gets the item too.
        if (owner == nullptr || !IsGuestOnPort(owner->controller_port)) {
            menu->AddItem(PopupMenuText("paused_mp_options"), PauseMenu::kMultiplayerOptions);
        }
    } else {
        menu->AddItem(PopupMenuText("paused_restart"), PauseMenu::kRestart);
    }
    const bool lobby = gui != nullptr && gui->IsInHistory(PauseMenu::kLobbyScreen);
    menu->AddItem(PopupMenuText(lobby ? "return_to_lobby" : "paused_exit"), PauseMenu::kExit);
    SetOverlayMenuHint(*menu, PopupMenuHint("gui_resume", "gui_select"), false);
    FcString title = PopupMenuText(network ? "gui_menu" : "paused_title");
    u32 locals = 0;
    for (const qsLocalPlayer& slot : client.local_players) {
        locals += slot.player != nullptr ? 1 : 0;
    }
    if (locals > 1) {
        FcString name = owner != nullptr ? owner->profile.name : FcString();
        if (name.IsEmpty()) {
            char letter[16];
            const char mark = std::strcmp(GetLanguageName(), "spanish") == 0 ? 'J' : 'P';
            // The number counts from one: slot 1 gives "P2", or "J2" in Spanish.
            std::snprintf(letter, sizeof letter, "%c%u", mark, static_cast<unsigned>(local) + 1);
            name = FcString(letter);
        }
        title = title + " ( " + name + " )";
    }
    SetOverlayMenuTitle(*menu, title);
    menu->Layout();
    SelectFirstSelectableItem(*menu);
}

s32 UpdatePauseMenu(qsPopupMenu& popup, qcClient& client)
{
    // The flag is tested besides the pointer because a hidden popup keeps its menu.
    if (popup.menu == nullptr || popup.value1 == 0) {
        return 0;
    }
    s32 id = 0;
    const s32 answer = UpdateOwnedMenu(*popup.menu, popup.value2, FcFrameClock::Global().application_frame_seconds,
                                       client.local_players, id);
    // No item has the id 1, so kResume cannot be mistaken for an accepted item.
    if (answer == qcOverlayMenu::kBack) {
        return PauseMenu::kResume;
    }
    return answer == qcOverlayMenu::kAccepted ? id : 0;
}
