// The confirmation of an online action from the lists, what each action
// does through the online service or the client session, and the way into
// a friend's game.
#include "client/input/qiInputController.h"
#include "client/menus/OnlineMenuFacts.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "gui/qcGUI.h"
#include "gui/qcOverlayMenu.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiServerConnection.h"
#include "services/input/FiInputController.h"

#include <cstring>

namespace {

// Ids of the confirmation's two items. Only kConfirmItem is tested when an item is accepted, so
// accepting Cancel just closes the menu.
constexpr s32 kCancelItem = 1;
constexpr s32 kConfirmItem = 2;
// The longest name of another game the insert-disc line quotes.
constexpr u32 kTitleNameChars = 30;
// Feedback kinds of actions 16-22 (attitude, session, name, cheat,
// scream, harass, swear).
constexpr u32 kFeedbackKinds[7] = {0, 1, 6, 2, 3, 4, 5};

// Takes the pointer by reference so that the owner's field becomes null too, since other code
// tests these fields before use. A null menu is fine here, as deleting null does nothing.
void DestroyMenu(qcOverlayMenu*& menu)
{
    delete menu;
    menu = nullptr;
}

// Callers pass a whole group of ids without checking which of them are on offer at the moment.
void RemoveAll(qcOverlayMenu* menu, std::initializer_list<s32> ids)
{
    if (menu == nullptr) {
        return;
    }
    for (s32 id : ids) {
        menu->RemoveItem(id);
    }
}

void Add(qcOverlayMenu* menu, s32 id, const char* key)
{
    if (menu != nullptr) {
        menu->AddItem(PopupMenuText(key), id);
    }
}





// The invite calls take a list of players, so a single friend is wrapped in one.
FcArray<qsOnlinePlayerInfo> OneFriend(const qsOnlinePlayerInfo& entry)
{
    FcArray<qsOnlinePlayerInfo> list;
    list.Add(entry);
    return list;
}

// The low byte of each character, at most max characters.
FcString Narrow(const FcUnicodeString& text, u32 max)
{
    // The array has a fixed size and starts zeroed, so max must not exceed kTitleNameChars. A
    // 40-character name with max 30 fills out[0] to out[29], and out[30] stays 0 as the
    // terminator. A character above 0xFF loses its high byte: 0x0141 becomes 0x41.
    char out[kTitleNameChars + 1] = {};
    const u32 n = text.GetLength() < max ? text.GetLength() : max;
    for (u32 i = 0; i < n; ++i) {
        out[i] = static_cast<char>(text.GetChars()[i] & 0xFF);
    }
    return FcString(out);
}

// Turns a local player slot into its controller's port. The result is -1 for a slot out of range
// or one without a controller or device, so callers need a fallback.
s32 PortOfSlot(const qcClient& client, s32 slot)
{
    if (slot < 0 || slot >= static_cast<s32>(qcClient::kLocalSlots)) {
        return -1;
    }
    const qsLocalPlayer& local = client.local_players[slot];
    return local.controller != nullptr && local.controller->device != nullptr
               ? static_cast<s32>(local.controller->device->GetPort())
               : -1;
}

}  // namespace

void (*qsInGameMenuState::s_joinFriendSession)(qsInGameMenuState& state, qcClient& client,
                                                s32 controllerPort) = nullptr;

// Stores the action and the state to come back to, then shows the question. Nothing is sent from
// here: UpdateActionConfirm waits for the answer and CarryOutAction reads pending_action.
void qsInGameMenuState::OpenConfirmation(qcClient& client, const char* key, u32 action)
{
    FcString name;
    if (list_menu != nullptr) {
        // The friends list holds online player entries and the other lists hold recent players, so
        // the state picks the lookup. It must be read before it turns into kConfirm below. With
        // nothing selected the name stays empty.
        if (state == kFriendsList) {
            if (const qsOnlinePlayerInfo* chosen = list_menu->GetSelectedListEntry(0)) {
                name = chosen->name;
            }
        } else if (const qsRecentPlayer* recent = list_menu->GetSelectedRecentPlayer(0)) {
            name = recent->name;
        }
    }
    return_state = state;
    state = kConfirm;
    pending_action = action;
    DestroyMenu(confirm_menu);
    confirm_menu = NewPopupOverlayMenu(3);
    // The state is already kConfirm here. Without a menu, the next UpdateActionConfirm goes back
    // to return_state and the action is not carried out.
    if (confirm_menu == nullptr) {
        return;
    }
    // Only the owner answers: the action is carried out on its account.
    confirm_menu->owner = owner_index;
    confirm_menu->title = PopupMenuText("are_you_sure");
    confirm_menu->AddText(PopupMenuText(key) + " : " + name, 0, 0);
    confirm_menu->AddItem(PopupMenuText("gui_cancel"), kCancelItem);
    confirm_menu->AddItem(PopupMenuText("gui_confirm"), kConfirmItem);
    confirm_menu->subtitle = PopupMenuHint("gui_cancel", "gui_confirm");
    confirm_menu->Layout();
}

void qsInGameMenuState::UpdateActionConfirm(qcClient& client, float dt)
{
    if (confirm_menu == nullptr) {
        state = return_state;
        return_state = kIdle;
        return;
    }
    s32 id = 0;
    const s32 answer = UpdateOwnedMenu(*confirm_menu, owner_index, dt, client.local_players, id);
    if (answer == qcOverlayMenu::kBack) {
        state = return_state;
        return_state = kIdle;
        DestroyMenu(confirm_menu);
        return;
    }
    // Any answer other than back or accepted leaves the question open for the next frame.
    if (answer != qcOverlayMenu::kAccepted) {
        return;
    }
    // The action runs before the state is restored because it can change where that leads:
    // removing the last friend sets return_state to kOptions, and joining a game sets kClosing.
    if (id == kConfirmItem) {
        CarryOutAction(client);
    }
    // Joining a friend's game closed the menus already.
    if (state != kClosing) {
        state = return_state;
        return_state = kIdle;
    }
    DestroyMenu(confirm_menu);
}

// Works on the entry selected in the list that is still open behind the question. The list's items
// change only after the service accepts a call, so a refused one leaves the offers as they were.
void qsInGameMenuState::CarryOutAction(qcClient& client)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return;
    }
    const u8 port = ServicePort();
    // The selection is copied, not pointed to, because the steps below can clear or delete the
    // menu it was read from. The ids taken from the copies count only when haveFriend or
    // haveRecent is set.
    qsOnlinePlayerInfo chosen;
    bool haveFriend = false;
    qsRecentPlayer recent;
    bool haveRecent = false;
    if (list_menu != nullptr) {
        if (const qsOnlinePlayerInfo* entry = list_menu->GetSelectedListEntry(0)) {
            chosen = *entry;
            haveFriend = true;
        }
        if (const qsRecentPlayer* entry = list_menu->GetSelectedRecentPlayer(0)) {
            recent = *entry;
            haveRecent = true;
        }
    }
    const u64 friendId = chosen.user_id;
    const u64 playerId = recent.user_id;
    qcOverlayMenu* menu = list_menu;
    const bool systemLink = IsSystemLinkGame(client);
    switch (pending_action) {
    case 0:
    case 2:
    case 3:
        // Three answers share this call and differ in its two flags: action 0 passes false and
        // true, action 2 true and false, action 3 false and false.
        if (haveFriend && online->AnswerFriendRequest(port, &friendId, pending_action == 2, pending_action == 0)) {
            RemoveAll(menu, {3, 4, 5});
            answered_request = friendId;
        }
        break;
    case 1: {
        const FcArray<qsOnlinePlayerInfo>& friends = port_entries[port].friend_list;
        // The port indexes port_entries, so ServicePort must stay below kPorts. The tests run left
        // to right, so the service is not called without a chosen friend or with an empty list.
        if (!haveFriend || friends.count == 0 || !online->RemoveFriend(port, &friendId)) {
            break;
        }
        // The count is taken as still including the friend just removed, so 1 means that nobody
        // remains.
        if (friends.count == 1) {
            // No friend is left to show: back to the options.
            return_state = kOptions;
            // This leaves the local menu pointer dangling, so the case must end here without
            // touching it.
            DestroyMenu(list_menu);
            break;
        }
        RemoveAll(menu, {2, 12, 11, 7});
        // The menu cannot be null here, because haveFriend is set only from an entry of that menu.
        RebuildFriendActions(*this, client, port, *menu);
        break;
    }
    case 4:
        if (haveFriend && online->AnswerGameInvite(port, &friendId, true, false)) {
            // The items go first because JoinFriendGame can delete the list menu, after which this
            // pointer would be invalid.
            RemoveAll(menu, {9, 10});
            JoinFriendGame(client, chosen);
        }
        break;
    case 5:
        if (haveFriend && online->AnswerGameInvite(port, &friendId, false, false)) {
            RemoveAll(menu, {9, 10});
        }
        break;
    case 6:
        if (haveFriend) {
            JoinFriendGame(client, chosen);
        }
        break;
    case 7:
        if (haveFriend && online->SendGameInvite(port, OneFriend(chosen))) {
            RemoveAll(menu, {7});
            Add(menu, 8, "online_revoke_invite");
        }
        break;
    case 8:
        if (haveFriend && online->RevokeGameInvite(port, OneFriend(chosen))) {
            RemoveAll(menu, {8});
            // Inviting again is offered only while the friend is not in the current session, the
            // game is an online one and this console is in a session.
            if (!online->IsCurrentSessionOf(&chosen) && IsOnlineGameOf(client) && s_inSession != nullptr &&
                s_inSession()) {
                Add(menu, 7, "online_send_invite");
            }
        }
        break;
    case 9: {
        // Only the console that runs the race sends a player of another
        // console away.
        const qcClientPlayer* player = haveRecent ? FindRacePlayer(client, playerId) : nullptr;
        // The player may be null when no one is chosen or the id is not found in the race.
        // Comparing connections keeps the host from removing players of its own console.
        if (player != nullptr && player->cid != client.own_connection && client.app != nullptr &&
            client.app->HostsRaceServer()) {
            client.RemoveLocalPlayer(player->pid);
            if (menu != nullptr) {
                RebuildPlayerActions(*this, client, port, *menu);
            }
        }
        break;
    }
    case 10:
        if (haveRecent && online->RequestFriend(port, &playerId)) {
            RemoveAll(menu, {1});
            Add(menu, 2, "online_remove_friend");
        }
        break;
    case 11:
        if (haveRecent && online->RemoveFriend(port, &playerId)) {
            RemoveAll(menu, {2});
            Add(menu, 1, "online_request_friend");
        }
        break;
    case 12:
        // Muting is the owner's own, whichever account signed in.
        if (haveRecent && online->MutePlayer(owner_port, &playerId)) {
            RemoveAll(menu, {3});
            // The item id is the same for both kinds of game; only the text differs under system
            // link.
            Add(menu, 4, systemLink ? "syslink_unmute_player" : "online_unmute_player");
        }
        break;
    case 13:
        if (haveRecent && online->UnmutePlayer(owner_port, &playerId)) {
            RemoveAll(menu, {4});
            Add(menu, 3, systemLink ? "syslink_mute_player" : "online_mute_player");
        }
        break;
    case 14:
        // Unlike the mute in the players list, this one goes through the service port, and its
        // items are 11 and 12 instead of 3 and 4.
        if (haveFriend && online->MutePlayer(port, &friendId)) {
            RemoveAll(menu, {11});
            Add(menu, 12, "online_unmute_player");
        }
        break;
    case 15:
        if (haveFriend && online->UnmutePlayer(port, &friendId)) {
            RemoveAll(menu, {12});
            Add(menu, 11, "online_mute_player");
        }
        break;
    default:
        // The range test keeps the index inside the seven-entry table: action 18 gives index 2,
        // which is kind 6.
        if (pending_action >= 16 && pending_action <= 22 && haveRecent) {
            const qcClientPlayer* owner = client.GetPlayer(owner_player);
            // Feedback about the owner's own account is not sent, nor is any when the owner has no
            // client player.
            if (owner != nullptr && OnlineIdValue(owner->profile.online_id) != playerId) {
                online->SendFeedback(port, &playerId, kFeedbackKinds[pending_action - 16]);
            }
        }
        break;
    }
}

void qsInGameMenuState::JoinFriendGame(qcClient& client, const qsOnlinePlayerInfo& chosen)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return;
    }
    FcUnicodeString titleName;
    u64 session = 0;
    const bool thisGame = online->JoinFriendGame(ServicePort(), &chosen.user_id, &titleName, &session);
    // Stored before the result is looked at, so the id is replaced even when the friend plays
    // another game. Both sides are 8 bytes long.
    std::memcpy(join_session_id, &session, sizeof join_session_id);
    if (!thisGame) {
        // Another game: the list says which disc it needs.
        if (list_menu != nullptr) {
            // The menu stays open with its contents replaced. UpdateActionConfirm then returns to
            // the list state, where the player reads the line and can go back.
            list_menu->ClearItems();
            list_menu->AddText(PopupMenuText("online_insert_game_disk") + " " + Narrow(titleName, kTitleNameChars),
                               0, 0);
            list_menu->subtitle = PopupMenuText("gui_button_back");
            list_menu->Layout();
        }
        return;
    }
    // The friend is already in this session, so the menus and the race are left alone.
    if (online->IsCurrentSessionOf(&chosen)) {
        return;
    }
    // Must be read before CloseMenus, which deletes list_menu.
    const s32 controllerPort = PortOfSlot(client, list_menu != nullptr ? list_menu->owner : owner_index);
    CloseMenus(false);
    // State 8 leads to return_state after CloseMenus(false), and that still names the list the
    // question came from. Idle keeps the deleted list from being returned to.
    return_state = kIdle;
    // A running race is left before the new session starts. The host leaves through its own
    // server; a client, or a host without a server object, returns to the lobby.
    if (client.app != nullptr && !client.app->IsFrontEndActive()) {
        client.RetireLocalPlayer(owner_player);
        if (client.app->HostsRaceServer() && client.server != nullptr) {
            client.server->LeaveRace(client.own_connection);
        } else {
            client.ReturnToLobby();
        }
    }
    if (qcGUI* gui = GuiOfClient(client)) {
        gui->BackToScreen(qcGUI::kScreenMainMenu, true);
    }
    if (s_joinFriendSession != nullptr) {
        // Comes last, once join_session_id is set, the menus are closed and the race is left. A
        // port of -1 falls back to owner_port.
        s_joinFriendSession(*this, client, controllerPort >= 0 ? controllerPort : owner_port);
    }
}
