// The online lists over the options menu: the friends with the actions
// offered for the chosen friend, the players met with theirs, and the
// feedback about one of them. Each frame the lists follow what the online
// service reports, and an accepted action opens its confirmation.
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
#include "server/remote/qsNetworkDevices.h"
#include "services/input/FiInputController.h"
#include "services/network/FiNetworkDeviceClient.h"
#include "services/network/FiNetworkDeviceServer.h"

#include <iterator>

namespace {

// A friend's state flags.
constexpr u32 kJoinable = 0x10u;
// The invite bits are read together. RebuildFriendActions offers to send an invitation when
// neither kInviteSent nor kInvitation is set, and UpdateFriendsList takes the revoke item away
// once an accepted or declined bit appears.
constexpr u32 kInviteSent = 0x04000000u;
constexpr u32 kInvitation = 0x08000000u;
constexpr u32 kInviteAccepted = 0x10000000u;
constexpr u32 kInviteDeclined = 0x20000000u;
// This bit marks an entry that is still a request. RebuildFriendActions stops after its answers,
// so invite, mute and remove wait until the bit is gone.
constexpr u32 kFriendRequest = 0x80000000u;

// The friends list's items (the friend selector is item 0).
constexpr s32 kSelector = 0;
constexpr s32 kRemoveFriend = 2;
constexpr s32 kAcceptFriend = 3;
constexpr s32 kDeclineFriend = 4;
constexpr s32 kBlockFriend = 5;
constexpr s32 kJoinFriend = 6;
constexpr s32 kSendInvite = 7;
constexpr s32 kRevokeInvite = 8;
constexpr s32 kAcceptInvite = 9;
constexpr s32 kDeclineInvite = 10;
constexpr s32 kMuteFriend = 11;
constexpr s32 kUnmuteFriend = 12;
// A plain text line shown in place of the selector. It has no row in kFriendOffers, so accepting
// it opens nothing.
constexpr s32 kNoFriends = 17;

// The players list's items.
constexpr s32 kRequestFriend = 1;
// These ids overlap the friends list's: 3 is mute here but accept friend there. An id therefore
// has a meaning only together with the list that is open.
constexpr s32 kRemovePlayerFriend = 2;
constexpr s32 kMutePlayer = 3;
constexpr s32 kUnmutePlayer = 4;
constexpr s32 kFeedback = 5;
constexpr s32 kKick = 6;

// One menu item that leads to a confirmation: its id in the menu, the key of its text, and the
// action number handed to OpenConfirmation.
struct sOffer {
    s32 id;
    const char* key;
    u32 action;
};

// Looked up by id, so the order of rows does not matter. The action is a separate numbering: item
// 2 confirms action 1 and item 11 confirms action 14.
const sOffer kFriendOffers[] = {
    {kRemoveFriend, "online_remove_friend", 1},         {kAcceptFriend, "online_accept_friend_invite", 2},
    {kDeclineFriend, "online_decline_friend_invite", 3}, {kBlockFriend, "online_block_friend", 0},
    {kJoinFriend, "online_join_friend", 6},             {kSendInvite, "online_send_invite", 7},
    {kRevokeInvite, "online_revoke_invite", 8},         {kAcceptInvite, "online_accept_invite", 4},
    {kDeclineInvite, "online_decline_invite", 5},       {kMuteFriend, "online_mute_player", 14},
    {kUnmuteFriend, "online_unmute_player", 15},
};

// The feedback items in the order they are added; id n confirms action
// 15 + n.
const sOffer kFeedbackOffers[] = {
    {1, "live_feedback_attitude", 16}, {2, "live_feedback_session", 17}, {3, "live_complaint_name", 18},
    {5, "live_complaint_scream", 20},  {4, "live_complaint_cheat", 19},  {6, "live_complaint_harass", 21},
    {7, "live_complaint_swear", 22},
};

// Returns the first row with that id, or null for an item that has none. Callers treat null as
// nothing to confirm.
const sOffer* FindOffer(const sOffer* offers, u32 count, s32 id)
{
    for (u32 i = 0; i < count; ++i) {
        if (offers[i].id == id) {
            return &offers[i];
        }
    }
    return nullptr;
}




// A silent sign-in counts here, but sending or revoking an invitation asks for IsLoggedOn itself.
bool IsSignedIn(const qiClientOnlineManager& online)
{
    return online.IsLoggedOn() || online.IsSilentlySignedIn();
}

void Add(qcOverlayMenu& menu, s32 id, const char* key)
{
    menu.AddItem(PopupMenuText(key), id);
}

// The flag is the player's present state and the key names the action that reverses it: a muted
// player gets the unmute text. System link games have texts of their own.
const char* MuteKey(const qcClient& client, bool muted)
{
    if (IsSystemLinkGame(client)) {
        return muted ? "syslink_unmute_player" : "syslink_mute_player";
    }
    return muted ? "online_unmute_player" : "online_mute_player";
}

// Revoke is offered for an invitation that is not declined, or for one
// sent whose answer has not come.
bool OffersRevoke(u32 flags)
{
    // kInvitation picks the half that applies. 0x08000000 gives true, 0x28000000 gives false
    // because the invitation is declined, and 0x04000000 alone gives true through the second half.
    return ((flags & kInvitation) != 0 && (flags & kInviteDeclined) == 0) ||
           ((flags & kInvitation) == 0 && (flags & kInviteSent) != 0);
}

bool InSession()
{
    // The test goes through a replaceable pointer, and a null pointer counts as being in no
    // session.
    return qsInGameMenuState::s_inSession != nullptr && qsInGameMenuState::s_inSession();
}

bool ConsoleInSession()
{
    const qsNetworkDevices& devices = GetNetworkDevices();
    // Either role is enough: connected to another host, or hosting. Each device may be absent, so
    // both are checked for null first.
    return (devices.client != nullptr && devices.client->IsConnected()) ||
           (devices.host != nullptr && devices.host->IsHosting());
}

// The race player with that online id; null when none holds it.

// The controller port of the local player holding a race player; -1 when
// no local player holds it.
s32 LocalPortOf(const qcClient& client, const qcClientPlayer* player)
{
    // Players are matched by pointer, so the argument must not be null: an empty slot with a
    // controller would match it. A local player whose slot has no controller or device is passed
    // over and ends in -1.
    for (const qsLocalPlayer& slot : client.local_players) {
        if (slot.player == player && slot.controller != nullptr && slot.controller->device != nullptr) {
            return static_cast<s32>(slot.controller->device->GetPort());
        }
    }
    return -1;
}

bool IsGuestPort(s32 port)
{
    const qiClientOnlineManager* online = GetClientOnlineManager();
    // The negative port of LocalPortOf must be turned away before the cast below, which would make
    // 0xFFFFFFFF of -1.
    if (online == nullptr || port < 0) {
        return false;
    }
    for (const qsOnlinePlayerInfo& entry : *online->GetLoggedOnPlayers()) {
        if (entry.port == static_cast<u32>(port) && entry.guest != 0) {
            return true;
        }
    }
    return false;
}

bool HoldsFriend(const FcArray<qsOnlinePlayerInfo>& friends, u64 userId)
{
    for (const qsOnlinePlayerInfo& entry : friends) {
        if (entry.user_id == userId) {
            return true;
        }
    }
    return false;
}

bool PlaysElsewhere(const qcClient& client, const qcClientPlayer* player)
{
    // Players on this console share its connection id. A null player, one who is not in the race,
    // counts as not playing elsewhere, so no kick is offered for them.
    return player != nullptr && player->cid != client.own_connection;
}

bool HostsRace(const qcClient& client)
{
    return client.app != nullptr && client.app->HostsRaceServer();
}

// The name the friends list's title gives its owner.
FcString OwnerName(const qsInGameMenuState& state, const qcClient& client)
{
    const qiClientOnlineManager* online = GetClientOnlineManager();
    // The port is checked before it indexes port_entries. Without a valid port the name can still
    // come from the signed-in accounts below.
    const qcClientPlayer* player =
        state.owner_port < qsInGameMenuState::kPorts ? state.port_entries[state.owner_port].client_player : nullptr;
    FcString name;
    if (player != nullptr) {
        // In an online game the race profile's name comes first, otherwise the silently signed-in
        // account's. An empty result falls through to the sources below.
        if (IsOnlineGameOf(client)) {
            name = player->profile.name;
        } else if (online != nullptr && online->GetSilentSignInState() != nullptr) {
            name = online->GetSilentSignInState()->name;
        }
    }
    // Second choice: the account logged on at the owner's port. The first entry on that port wins,
    // even if its name is empty.
    if (name.IsEmpty() && online != nullptr) {
        for (const qsOnlinePlayerInfo& entry : *online->GetLoggedOnPlayers()) {
            if (entry.port == state.owner_port) {
                name = entry.name;
                break;
            }
        }
    }
    // Last choice: the profile's name, also outside online games. With no player either, the title
    // ends in an empty name.
    if (name.IsEmpty() && player != nullptr) {
        name = player->profile.name;
    }
    return name;
}

FcString TitleWithName(const char* key, const FcString& name)
{
    return PopupMenuText(key) + " : " + name;
}

qcOverlayMenu* NewListMenu(qsInGameMenuState& state)
{
    // The previous list menu is freed before the new one exists, so no reference into it may be
    // kept across this call. The result may be null, as NewPopupOverlayMenu does not throw.
    delete state.list_menu;
    state.list_menu = NewPopupOverlayMenu(3);
    if (state.list_menu != nullptr) {
        state.list_menu->owner = state.owner_index;
    }
    return state.list_menu;
}

bool HasFriendSelector(const qcOverlayMenu& menu)
{
    const s32 at = menu.IndexOfItem(kSelector);
    // The kind is checked as well as the id, so that an item 0 of another kind is not taken for
    // the selector. A negative index means the item is absent and must not reach the cast.
    return at >= 0 && menu.items[static_cast<u32>(at)].kind == qsOverlayMenuItem::kPlayerList;
}

}  // namespace

// Starts out asking the network devices. InSession calls whatever is set here.
bool (*qsInGameMenuState::s_inSession)() = &ConsoleInSession;

u8 qsInGameMenuState::ServicePort() const
{
    const qiClientOnlineManager* online = GetClientOnlineManager();
    // A silent sign-in is served on port 0, whichever pad opened the menu. An owner port out of
    // range also gives 0, so callers may index port_entries with the result without a check.
    if (online != nullptr && online->IsSilentlySignedIn()) {
        return 0;
    }
    return owner_port < kPorts ? owner_port : 0;
}

bool qsInGameMenuState::BeginListFrame()
{
    // The mute list is refreshed before the menu is checked, so it happens even on a frame that
    // falls back to the options menu. A false result means list_menu is null and the caller must
    // stop.
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && IsSignedIn(*online)) {
        online->RefreshMuteList(ServicePort());
    }
    if (list_menu == nullptr) {
        state = kOptions;
        return false;
    }
    return true;
}

void qsInGameMenuState::CloseList()
{
    // The menu is freed here, so a caller holding a reference to it has to return straight after
    // the call. The options menu becomes the active state again.
    state = kOptions;
    delete list_menu;
    list_menu = nullptr;
}

void RebuildFriendActions(qsInGameMenuState& state, qcClient& client, u8 port, qcOverlayMenu& menu)
{
    // Every action goes before any is added again, which keeps the items in the order of the code
    // below, whatever was offered before. The selector, item 0, stays.
    for (s32 id : {kRequestFriend, kRemoveFriend, kSendInvite, kRevokeInvite, kMuteFriend, kUnmuteFriend,
                   kAcceptFriend, kDeclineFriend, kBlockFriend, kAcceptInvite, kDeclineInvite, kJoinFriend}) {
        menu.RemoveItem(id);
    }
    const qsOnlinePlayerInfo* selected = menu.GetSelectedListEntry(0);
    qiClientOnlineManager* online = GetClientOnlineManager();
    // With nothing selected or no online service the menu is left without actions.
    // UpdateFriendsList relies on this to strip the items when the list empties.
    if (selected == nullptr || online == nullptr) {
        return;
    }
    // The entry is copied, so one set of flags decides every offer below.
    const qsOnlinePlayerInfo chosen = *selected;
    const bool current = online->IsCurrentSessionOf(&chosen);
    // Joining needs the joinable bit and a friend who is not already in this console's session.
    if ((chosen.flags & kJoinable) != 0 && !current) {
        Add(menu, kJoinFriend, "online_join_friend");
    }
    if ((chosen.flags & kFriendRequest) != 0) {
        // A request this console answered waits for the service's list
        // without its answers.
        if (chosen.user_id != state.answered_request) {
            Add(menu, kAcceptFriend, "online_accept_friend_invite");
            Add(menu, kDeclineFriend, "online_decline_friend_invite");
            Add(menu, kBlockFriend, "online_block_friend");
        }
        return;
    }
    // Invitations need a full log-on, a session to invite into, and a friend who is not in it yet.
    if (online->IsLoggedOn() && !current && InSession()) {
        // Some flags get neither item: a declined invitation, 0x28000000, is refused by
        // OffersRevoke and also fails the test for sending.
        if (OffersRevoke(chosen.flags)) {
            Add(menu, kRevokeInvite, "online_revoke_invite");
        } else if ((chosen.flags & (kInvitation | kInviteSent)) == 0) {
            Add(menu, kSendInvite, "online_send_invite");
        }
    }
    // Muting is kept per port, so the question names the port that ServicePort chose.
    if (online->IsPlayerMuted(port, &chosen.user_id)) {
        Add(menu, kUnmuteFriend, "online_unmute_player");
    } else {
        Add(menu, kMuteFriend, "online_mute_player");
    }
    Add(menu, kRemoveFriend, "online_remove_friend");
}

void RebuildPlayerActions(qsInGameMenuState& state, qcClient& client, u8 port, qcOverlayMenu& menu)
{
    for (s32 id : {kRequestFriend, kRemovePlayerFriend, kMutePlayer, kUnmutePlayer, kKick, kFeedback}) {
        menu.RemoveItem(id);
    }
    const qsRecentPlayer* recent = menu.GetSelectedRecentPlayer(0);
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (recent == nullptr || online == nullptr) {
        return;
    }
    // The id is kept by value and used for each lookup below, instead of going back to the menu's
    // entry.
    const u64 userId = recent->user_id;
    // The player may have left the race, which gives null. Friend, feedback and mute items are
    // still offered then, but no kick.
    const qcClientPlayer* player = FindRacePlayer(client, userId);
    if (player != nullptr) {
        // Nothing to do about oneself or a guest of this console's accounts.
        if (player->pid == state.owner_player || IsGuestPort(LocalPortOf(client, player))) {
            return;
        }
    }
    const bool systemLink = IsSystemLinkGame(client);
    // A system link game offers neither friend requests nor feedback; mute and kick can still
    // follow.
    if (!systemLink) {
        // Masking with 3 keeps the index within 0 to 3. The friend list decides between removing
        // and requesting, so the two are not offered together.
        if (HoldsFriend(state.port_entries[port & 3].friend_list, userId)) {
            Add(menu, kRemovePlayerFriend, "online_remove_friend");
        } else {
            Add(menu, kRequestFriend, "online_request_friend");
        }
        Add(menu, kFeedback, "live_feedback");
    }
    // Without active voice there is nothing to mute, so neither item appears.
    if (online->IsVoiceActive()) {
        const bool muted = online->IsPlayerMuted(port, &userId);
        Add(menu, muted ? kUnmutePlayer : kMutePlayer, MuteKey(client, muted));
    }
    // Kicking takes the hosting console and a player on another connection.
    if (PlaysElsewhere(client, player) && HostsRace(client)) {
        Add(menu, kKick, "online_kick_player");
    }
}

void RebuildFeedbackItems(qsInGameMenuState& state, qcClient& client, qcOverlayMenu& menu)
{
    for (s32 id : {1, 2, 5, 4, 6, 7, 3}) {
        menu.RemoveItem(id);
    }
    const qcClientPlayer* owner = client.GetPlayer(state.owner_player);
    const qsRecentPlayer* recent = menu.GetSelectedRecentPlayer(0);
    // No feedback is offered about the owner, found by comparing online ids. The items are already
    // removed at this point, so the list then shows the player alone.
    if (owner == nullptr || recent == nullptr || OnlineIdValue(owner->profile.online_id) == recent->user_id) {
        return;
    }
    for (const sOffer& offer : kFeedbackOffers) {
        Add(menu, offer.id, offer.key);
    }
}

void qsInGameMenuState::OpenFriendsList(qcClient& client)
{
    // The state is set before the menu is made. If the menu cannot be allocated, BeginListFrame
    // finds it null on the next frame and returns to the options.
    state = kFriendsList;
    // A list opened anew offers what the service's list says.
    answered_request = 0;
    qcOverlayMenu* menu = NewListMenu(*this);
    if (menu == nullptr) {
        return;
    }
    menu->title = TitleWithName("options_friends", OwnerName(*this, client));
    menu->subtitle = PopupMenuHint("gui_back", "gui_select");
    const u8 port = ServicePort();
    FcArray<qsOnlinePlayerInfo>& friends = port_entries[port].friend_list;
    // An empty list adds nothing here; UpdateFriendsList puts in the no-friends text on its next
    // pass.
    if (friends.count != 0) {
        menu->AddPlayerListItem(&friends, port);
        // Must follow the selector, because the actions are chosen from the entry selected in it.
        RebuildFriendActions(*this, client, port, *menu);
    }
    menu->Layout();
}

void qsInGameMenuState::OpenPlayersList(qcClient& client)
{
    state = kPlayersList;
    qcOverlayMenu* menu = NewListMenu(*this);
    if (menu == nullptr) {
        return;
    }
    const qcClientPlayer* player = port_entries[owner_port & 3].client_player;
    // The name comes straight from the owner's profile, and a missing player leaves it empty.
    menu->title = TitleWithName("gui_player_list", player != nullptr ? player->profile.name : FcString());
    menu->subtitle = PopupMenuHint("gui_back", "gui_select");
    const u8 port = ServicePort();
    menu->AddRecentPlayersItem(port, &port_entries[port].friend_list, &client);
    RebuildPlayerActions(*this, client, port, *menu);
    menu->Layout();
}

void qsInGameMenuState::OpenFeedbackList(qcClient& client, u64 playerId)
{
    const qcClientPlayer* own = port_entries[owner_port & 3].client_player;
    // This works on the open players list, so without that menu or the owner's player the call
    // changes nothing, not even the state.
    if (list_menu == nullptr || own == nullptr) {
        return;
    }
    // The feedback list takes the players list's place in its menu.
    qcOverlayMenu& menu = *list_menu;
    state = kFeedbackList;
    // The player's id arrives by value because the caller reads it from this menu's selected
    // entry, and that entry's item is cleared here.
    menu.ClearItems();
    menu.title = TitleWithName("live_feedback", own->profile.name);
    menu.subtitle = PopupMenuHint("gui_back", "gui_select");
    menu.AddRecentPlayerItem(&playerId, &client);
    // Reads its player back through the selector added just above, so the two calls cannot change
    // places.
    RebuildFeedbackItems(*this, client, menu);
    menu.Layout();
}

void qsInGameMenuState::UpdatePlayersList(qcClient& client, float dt)
{
    const u8 port = ServicePort();
    if (!BeginListFrame()) {
        return;
    }
    qcOverlayMenu& menu = *list_menu;
    s32 id = 0;
    const s32 answer = UpdateOwnedMenu(menu, owner_index, dt, client.local_players, id);
    // Read after the menu's update, which may have moved the selection, so that an accepted action
    // concerns the player now shown.
    const qsRecentPlayer* recent = menu.GetSelectedRecentPlayer(0);
    const qcClientPlayer* player = recent != nullptr ? FindRacePlayer(client, recent->user_id) : nullptr;
    // A player can leave the race while the list is open, and the kick item goes with them.
    if (player == nullptr && menu.HasItem(kKick)) {
        menu.RemoveItem(kKick);
    }
    if (answer == qcOverlayMenu::kBack) {
        CloseList();
        return;
    }
    if (answer != qcOverlayMenu::kAccepted || recent == nullptr) {
        return;
    }
    switch (id) {
    case kSelector:
        // Accepting the selector offers the actions of the player it now shows.
        RebuildPlayerActions(*this, client, port, menu);
        break;
    case kRequestFriend:
        OpenConfirmation(client, "online_request_friend", 10);
        break;
    case kRemovePlayerFriend:
        OpenConfirmation(client, "online_remove_friend", 11);
        break;
    case kMutePlayer:
        // The argument is the present state: false gives the mute text for the mute item, true the
        // unmute text below.
        OpenConfirmation(client, MuteKey(client, false), 12);
        break;
    case kUnmutePlayer:
        OpenConfirmation(client, MuteKey(client, true), 13);
        break;
    case kKick:
        // Checked again because the player may have left in the very frame the item was accepted;
        // the pointer is then null and nothing opens.
        if (PlaysElsewhere(client, player)) {
            OpenConfirmation(client, "online_kick_player", 9);
        }
        break;
    case kFeedback:
        OpenFeedbackList(client, recent->user_id);
        break;
    default:
        break;
    }
}

void qsInGameMenuState::UpdateFriendsList(qcClient& client, float dt)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    const u8 port = ServicePort();
    if (!BeginListFrame()) {
        return;
    }
    qcOverlayMenu& menu = *list_menu;
    FcArray<qsOnlinePlayerInfo>& friends = port_entries[port].friend_list;
    // A declined or blocked request leaves the list: a new request from the
    // same player is offered again.
    if (answered_request != 0 && !HoldsFriend(friends, answered_request)) {
        answered_request = 0;
    }
    // The service's list changes while it is shown: the offers follow it.
    const qsOnlinePlayerInfo* selected = menu.GetSelectedListEntry(0);
    if (selected != nullptr && online != nullptr) {
        const qsOnlinePlayerInfo chosen = *selected;
        const bool current = online->IsCurrentSessionOf(&chosen);
        // An answered invitation can no longer be revoked. With 0x24000000 the revoke item goes
        // and, in an online session the friend is not part of, sending is offered again. The step
        // does not repeat, since the revoke item is then gone.
        if (menu.HasItem(kRevokeInvite) && (chosen.flags & (kInviteAccepted | kInviteDeclined)) != 0) {
            menu.RemoveItem(kRevokeInvite);
            if ((chosen.flags & kInviteDeclined) != 0 && !current && IsOnlineGameOf(client) && InSession()) {
                Add(menu, kSendInvite, "online_send_invite");
            }
        }
        // The join item follows the joinable bit both ways. Testing for the item first keeps it
        // from being added again each frame.
        if (menu.HasItem(kJoinFriend)) {
            if (current || (chosen.flags & kJoinable) == 0) {
                menu.RemoveItem(kJoinFriend);
            }
        } else if ((chosen.flags & kJoinable) != 0 && !current) {
            Add(menu, kJoinFriend, "online_join_friend");
        }
        if ((chosen.flags & kFriendRequest) != 0) {
            // A request offers its answers alone. One answered here stays
            // in the service's list until its next update: its answers are
            // not offered a second time.
            if (!menu.HasItem(kAcceptFriend) && chosen.user_id != answered_request) {
                RebuildFriendActions(*this, client, port, menu);
            }
        } else {
            if (menu.HasItem(kAcceptFriend) || chosen.user_id == answered_request) {
                // The request is answered (here or on another console): the
                // friend's own actions replace its answers.
                answered_request = 0;
                RebuildFriendActions(*this, client, port, menu);
            }
            // RebuildFriendActions removes these two items without adding them, so they return
            // through this step after each rebuild. They come and go as a pair, which is why
            // testing for the first is enough.
            if ((chosen.flags & kInvitation) != 0 && !menu.HasItem(kAcceptInvite)) {
                Add(menu, kAcceptInvite, "online_accept_invite");
                Add(menu, kDeclineInvite, "online_decline_invite");
            }
        }
    } else {
        // With no entry selected, or no online service, this call just removes the actions.
        RebuildFriendActions(*this, client, port, menu);
        if (friends.count == 0 && !menu.HasItem(kNoFriends)) {
            // A selector over an emptied list goes with its friends.
            if (HasFriendSelector(menu)) {
                menu.RemoveItem(kSelector);
            }
            menu.AddText(PopupMenuText("online_no_friends"), kNoFriends, 0);
            // The hint drops its select half, as there is nothing left to choose.
            SetOverlayMenuHint(menu, PopupMenuHint("gui_back", nullptr), false);
        } else if (friends.count != 0 && !menu.HasItem(kSelector)) {
            // The first friends have arrived. The text makes way for the selector, then the
            // actions are built from its selection, and the hint offers select again.
            menu.RemoveItem(kNoFriends);
            menu.AddPlayerListItem(&friends, port);
            RebuildFriendActions(*this, client, port, menu);
            SetOverlayMenuHint(menu, PopupMenuHint("gui_back", "gui_select"), false);
        }
    }
    s32 id = 0;
    // Input is handled after the offers are brought up to date, so an item accepted here still
    // fits the friend's present flags.
    const s32 answer = UpdateOwnedMenu(menu, owner_index, dt, client.local_players, id);
    if (answer == qcOverlayMenu::kBack) {
        CloseList();
        return;
    }
    if (answer != qcOverlayMenu::kAccepted) {
        return;
    }
    if (id == kSelector) {
        RebuildFriendActions(*this, client, port, menu);
    } else if (const sOffer* offer = FindOffer(kFriendOffers, std::size(kFriendOffers), id)) {
        OpenConfirmation(client, offer->key, offer->action);
    }
}

void qsInGameMenuState::UpdateFeedbackList(qcClient& client, float dt)
{
    if (list_menu == nullptr) {
        state = kOptions;
        return;
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    s32 id = 0;
    // The menu is updated even while a feedback is being sent, so the selection can still move.
    // The answer is then dropped below, Back included.
    const s32 answer = UpdateOwnedMenu(*list_menu, owner_index, dt, client.local_players, id);
    // Deaf while a feedback is on its way.
    if (list_menu->GetSelectedRecentPlayer(0) == nullptr || online == nullptr || !online->CanSendFeedback()) {
        return;
    }
    if (answer == qcOverlayMenu::kBack) {
        // This leads to the options menu, not to the players list, whose menu the feedback list
        // took over.
        CloseList();
    } else if (answer == qcOverlayMenu::kAccepted) {
        if (id == kSelector) {
            RebuildFeedbackItems(*this, client, *list_menu);
        } else if (const sOffer* offer = FindOffer(kFeedbackOffers, std::size(kFeedbackOffers), id)) {
            OpenConfirmation(client, offer->key, offer->action);
        }
    }
}
