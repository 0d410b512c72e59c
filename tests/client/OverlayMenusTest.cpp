// The online lists over the lobby and the race: the friends list's offers
// by friend state and as the state changes, the players met's offers by who
// they are and the kind of game, what each confirmed action asks of the
// online service (and on which port), the confirmation's owner, the
// feedback list, joining a friend's game, and the sign-out question.
#include "OverlayMenusTestSupport.h"

#include "client/menus/SignOutMenu.h"
#include "client/menus/qsPopupMenu.h"
#include "screens/base/qsScreenHandOver.h"

#include <algorithm>

namespace {

constexpr u32 kRequest = 0x80000000u;
constexpr u32 kInvitation = 0x08000000u;
constexpr u32 kSent = 0x04000000u;
constexpr u32 kAccepted = 0x10000000u;
constexpr u32 kDeclined = 0x20000000u;
constexpr u32 kJoinable = 0x10u;

std::vector<std::string> Lines(const std::vector<std::string>& log, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> out;
    for (const std::string& line : log) {
        for (const std::string& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
    }
    return out;
}

}  // namespace

// What the friends list offers for the chosen friend, a frame after it
// opened (the refresh adds the invitation's answers): the friend request
// alone gives accept, decline, block; send and revoke by the invitation
// flags, only signed in, in session and not for a friend in this session.
TEST_F(OverlayMenusTest, FriendStatesGiveTheirOffers)
{
    SignIn();
    SeatPlayers();
    struct sCase {
        const char* what;
        u32 flags;
        bool current;
        bool inSession;
        std::vector<s32> ids;
    };
    const sCase cases[] = {
        {"plain", 0, false, true, {0, 7, 11, 2}},
        {"friend request", kRequest, false, true, {0, 3, 4, 5}},
        {"friend request in a joinable game", kRequest | kJoinable, false, true, {0, 6, 3, 4, 5}},
        {"invitation", kInvitation, false, true, {0, 8, 11, 2, 9, 10}},
        {"invitation declined", kInvitation | kDeclined, false, true, {0, 11, 2, 9, 10}},
        {"invitation sent", kSent, false, true, {0, 8, 11, 2}},
        {"sent and accepted", kSent | kAccepted, false, true, {0, 11, 2}},
        {"joinable", kJoinable, false, true, {0, 6, 7, 11, 2}},
        {"joinable in this session", kJoinable, true, true, {0, 11, 2}},
        {"not in session", kJoinable, false, false, {0, 6, 11, 2}},
    };
    OpenOptions(0, kAdaPlayer);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetFriendState(0, c.flags);
        online.current = c.current ? kEve : 0;
        s_overlayInSession = c.inSession;
        Step();
        State().OpenFriendsList(*client);
        Step();
        EXPECT_EQ(State().state, qsInGameMenuState::kFriendsList);
        EXPECT_EQ(MenuItemIds(State().list_menu), c.ids);
        Step(0, &qcYoke::menu_b);
        EXPECT_EQ(State().state, qsInGameMenuState::kOptions);
        EXPECT_EQ(State().list_menu, nullptr);
    }
}

// A declined invitation arriving while the list shows the friend swaps
// revoke for send on the next frame; stepping to the next friend offers
// that friend's actions.
TEST_F(OverlayMenusTest, DeclinedInvitationSwapsRevokeForSendNextFrame)
{
    SignIn();
    SeatPlayers();
    SetFriendState(0, kSent);
    OpenOptions(0, kAdaPlayer);
    // Through the options menu's "options_friends".
    State().options_menu->selected = static_cast<u32>(State().options_menu->IndexOfItem(2));
    Step(0, &qcYoke::menu_a);
    ASSERT_EQ(State().state, qsInGameMenuState::kFriendsList);
    ASSERT_NE(State().list_menu, nullptr);
    EXPECT_STREQ(State().list_menu->title.GetChars(), "Friends : Ada");
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 8, 11, 2}));
    SetFriendState(0, kSent | kDeclined);
    Step();
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 11, 2, 7}));
    State().list_menu->selected = 0;
    Step(0, &qcYoke::dpad_right);
    EXPECT_STREQ(State().list_menu->GetSelectedListEntry(0)->name.GetChars(), "Max");
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 7, 11, 2}));
}

// An answered friend request: its answers go at once and stay gone while
// the service's list still shows the request (stepping away and back too),
// and once the service lists the new friend the row offers what a friend's
// row does, without closing the list. Each answer (accept, decline, block)
// alike.
TEST_F(OverlayMenusTest, AnsweredRequestLeavesTheRowWhileTheListIsOpen)
{
    SignIn();
    SeatPlayers();
    const struct {
        const char* what;
        s32 item;
    } cases[] = {{"accept", 3}, {"decline", 4}, {"block", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFriendState(0, kRequest);
        Step();
        OpenOptions(0, kAdaPlayer);
        State().OpenFriendsList(*client);
        Step();
        ASSERT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 3, 4, 5}));
        Confirm(c.item);
        ASSERT_EQ(State().state, qsInGameMenuState::kFriendsList);
        EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0}));
        // The service has not yet listed the answer.
        for (u32 frame = 0; frame < 3; ++frame) {
            SetFriendState(0, kRequest);
            Step();
            EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0})) << frame;
        }
        // Nor when the player steps to Max and back to her.
        State().list_menu->selected = 0;
        Step(0, &qcYoke::dpad_right);
        ASSERT_EQ(State().list_menu->GetSelectedListEntry(0)->name, FcString("Max"));
        Step(0, &qcYoke::dpad_left);
        ASSERT_EQ(State().list_menu->GetSelectedListEntry(0)->name, FcString("Eve"));
        EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0}));
        // Now it has: Eve is a friend.
        SetFriendState(0, 0);
        Step();
        EXPECT_EQ(State().list_menu->GetSelectedListEntry(0)->name, FcString("Eve"));
        EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 7, 11, 2}));
        // A new request of hers is offered its answers again.
        SetFriendState(0, kRequest);
        Step();
        EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 3, 4, 5}));
        State().CloseMenus(true);
        Step();
    }
}

// What the players list offers for each player met: nothing about oneself
// or a guest of this console; friends and feedback online; mute with voice
// ("syslink_" keys in system link); kick only as the host and only for
// another console's player.
TEST_F(OverlayMenusTest, PlayerOffersByWhoAndKindOfGame)
{
    SignIn();
    SeatPlayers();
    struct sCase {
        const char* what;
        u64 who;
        bool systemLink;
        bool voice;
        bool host;
        std::vector<s32> ids;
        const char* muteKey;
    };
    const sCase cases[] = {
        {"oneself", kAda, false, true, true, {0}, nullptr},
        {"a guest of this console", kAdaGuest, false, true, true, {0}, nullptr},
        {"another console's player, host", kRemy, false, false, true, {0, 1, 5, 6}, nullptr},
        {"another console's player with voice, guest console", kRemy, false, true, false, {0, 1, 5, 3},
         "Mute"},
        {"system link, host", kRemy, true, true, true, {0, 3, 6}, "Mute voice"},
        {"system link, guest console", kRemy, true, true, false, {0, 3}, "Mute voice"},
        {"a friend who left", kEve, false, true, true, {0, 2, 5, 3}, "Mute"},
        {"a player who left", kGone, false, false, true, {0, 1, 5}, nullptr},
    };
    OpenOptions(0, kAdaPlayer);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        s_overlaySystemLink = c.systemLink;
        m_gui->system_link = c.systemLink;
        online.voice = c.voice;
        app.hosts = c.host;
        State().OpenPlayersList(*client);
        ASSERT_EQ(State().state, qsInGameMenuState::kPlayersList);
        SelectMet(c.who);
        EXPECT_EQ(MenuItemIds(State().list_menu), c.ids);
        if (c.muteKey != nullptr) {
            const s32 at = State().list_menu->IndexOfItem(3);
            ASSERT_GE(at, 0);
            EXPECT_STREQ(State().list_menu->items[static_cast<u32>(at)].label.GetChars(), c.muteKey);
        }
    }
    EXPECT_STREQ(State().list_menu->title.GetChars(), "Players : Ada");
    // A muted player offers unmute; the kick goes when the player leaves.
    s_overlaySystemLink = true;
    m_gui->system_link = true;
    online.voice = true;
    app.hosts = true;
    const u64 remy = kRemy;
    ASSERT_TRUE(online.MutePlayer(0, &remy));
    SelectMet(kRemy);
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 4, 6}));
    client->DropPlayer(kRemyPlayer);
    Step();
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 4}));
}

// Who the players met's selector shows talking: this console's player by
// its controller's port, another console's player as a talker heard here.
TEST_F(OverlayMenusTest, PlayersMetHeardTalking)
{
    SignIn();
    SeatPlayers();
    const struct {
        u64 who;
        u8 port;
        u8 console;
        bool talking;
    } cases[] = {
        {kAda, 0, 0xFF, true},       {kAda, 1, 0xFF, false},       {kAdaGuest, 1, 0xFF, true},
        {kRemy, 0xFF, kRemyConsole, true}, {kRemy, 0, 2, false}, {kGone, 0, kRemyConsole, false},
    };
    for (const auto& c : cases) {
        online.talking_port = c.port;
        online.talking_console = c.console;
        qiRecentPlayerSession::sSessionPlayer seated;
        client->FindSessionPlayer(c.who, seated);
        EXPECT_EQ(seated.talking, c.talking) << c.who << " " << int(c.port) << " " << int(c.console);
    }
}

// Each confirmed action's call to the online service (friends, invitations
// and feedback on the service port, the players list's mutes on the
// owner's) and the menu it leaves.
TEST_F(OverlayMenusTest, ConfirmedActionsCallTheServiceOnTheirPort)
{
    SignIn();
    SeatPlayers();
    online.voice = true;
    struct sCase {
        const char* what;
        bool players;
        u32 flags;
        s32 item;
        std::vector<std::string> calls;
        std::vector<s32> after;
    };
    const sCase cases[] = {
        {"accept a request", false, kRequest, 3, {"AnswerFriendRequest 0 21 1"}, {0}},
        {"decline a request", false, kRequest, 4, {"AnswerFriendRequest 0 21 0"}, {0}},
        {"block a request", false, kRequest, 5, {"AnswerFriendRequest 0 21 2"}, {0}},
        {"decline an invitation", false, kInvitation | kDeclined, 10, {"AnswerInvite 0 21 0"}, {0, 11, 2}},
        {"send an invitation", false, 0, 7, {"SendInvite"}, {0, 11, 2, 8}},
        {"revoke an invitation", false, kSent, 8, {"RevokeInvite"}, {0, 11, 2, 7}},
        {"mute a friend", false, 0, 11, {"AddMute 0 21"}, {0, 7, 2, 12}},
        {"remove a friend", false, 0, 2, {"RemoveFriend 0 21"}, {0, 7, 11, 2}},
        {"ask a player met", true, 0, 1, {"RequestFriend 0 31"}, {0, 5, 3, 6, 2}},
        {"mute a player met", true, 0, 3, {"AddMute 0 31"}, {0, 1, 5, 6, 4}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetFriendState(0, c.flags);
        Step();
        OpenOptions(0, kAdaPlayer);
        if (c.players) {
            State().OpenPlayersList(*client);
            SelectMet(kRemy);
        } else {
            State().OpenFriendsList(*client);
            Step();
        }
        lib->log.clear();
        Confirm(c.item);
        EXPECT_EQ(State().state, c.players ? qsInGameMenuState::kPlayersList : qsInGameMenuState::kFriendsList);
        EXPECT_EQ(State().confirm_menu, nullptr);
        std::vector<std::string> calls =
            Lines(lib->log, {"Answer", "Send", "Revoke", "AddMute", "RemoveFriend", "RequestFriend"});
        for (std::string& line : calls) {
            if (line.rfind("SendInvite", 0) == 0 || line.rfind("RevokeInvite", 0) == 0) {
                line = line.substr(0, line.find(' '));
            }
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(MenuItemIds(State().list_menu), c.after);
        State().CloseMenus(true);
        Step();
    }
    // The kick: the host asks the race server to remove Remy.
    OpenOptions(0, kAdaPlayer);
    State().OpenPlayersList(*client);
    SelectMet(kRemy);
    Confirm(6);
    EXPECT_EQ(server.removed, (std::vector<u8>{kRemyPlayer}));
}

// Under the automatic sign-in the friends' calls go to port 0 while the
// player on port 1 mutes a player met on its own port.
TEST_F(OverlayMenusTest, SilentSignInUsesPortZeroButMutesOnTheOwnersPort)
{
    SignInSilently();
    SeatPlayers();
    online.voice = true;
    OpenOptions(1, kGuestPlayer);
    EXPECT_EQ(State().ServicePort(), 0);
    State().OpenFriendsList(*client);
    Step();
    ASSERT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 11, 2}));
    EXPECT_EQ(State().list_menu->owner, 1);
    lib->log.clear();
    Confirm(2);
    Confirm(11);
    EXPECT_EQ(Lines(lib->log, {"RemoveFriend", "AddMute"}),
              (std::vector<std::string>{"RemoveFriend 0 21", "AddMute 0 21"}));
    State().CloseMenus(true);
    Step();
    // The guest's players list: Remy is muted on port 1.
    State().owner_port = 1;
    State().owner_player = kGuestPlayer;
    BuildOptionsMenu(State(), *client, true, true);
    State().OpenPlayersList(*client);
    SelectMet(kRemy);
    lib->log.clear();
    Confirm(3);
    EXPECT_EQ(Lines(lib->log, {"AddMute"}), (std::vector<std::string>{"AddMute 1 31"}));
}

// Only the owner answers the confirmation: another controller's A or B
// does nothing; the owner's B goes back to the list, its "gui_cancel" too.
TEST_F(OverlayMenusTest, TheConfirmationIsTheOwners)
{
    SignIn();
    SeatPlayers();
    OpenOptions(0, kAdaPlayer);
    State().OpenFriendsList(*client);
    Step();
    Choose(2);
    ASSERT_EQ(State().state, qsInGameMenuState::kConfirm);
    qcOverlayMenu* confirm = State().confirm_menu;
    ASSERT_NE(confirm, nullptr);
    EXPECT_STREQ(confirm->title.GetChars(), "Are you sure?");
    EXPECT_STREQ(confirm->items[0].label.GetChars(), "Remove friend : Eve");
    confirm->selected = 2;
    lib->log.clear();
    Step(1, &qcYoke::menu_a);
    Step(1, &qcYoke::menu_b);
    EXPECT_EQ(State().state, qsInGameMenuState::kConfirm);
    EXPECT_TRUE(Lines(lib->log, {"RemoveFriend"}).empty());
    Step(0, &qcYoke::menu_b);
    EXPECT_EQ(State().state, qsInGameMenuState::kFriendsList);
    EXPECT_EQ(State().confirm_menu, nullptr);
    Choose(2);
    Choose(1);
    EXPECT_EQ(State().state, qsInGameMenuState::kFriendsList);
    EXPECT_TRUE(Lines(lib->log, {"RemoveFriend"}).empty());
}

// Removing the last friend closes the confirmation into the options menu;
// a port without friends shows "online_no_friends" with back alone, and the
// friends that arrive replace it.
TEST_F(OverlayMenusTest, RemovingTheLastFriendReturnsToTheOptions)
{
    lib->friends[0] = {FriendRecord(kEve, "Eve", 0)};
    SignIn();
    SeatPlayers();
    OpenOptions(0, kAdaPlayer);
    State().OpenFriendsList(*client);
    Step();
    Confirm(2);
    EXPECT_EQ(State().state, qsInGameMenuState::kOptions);
    EXPECT_EQ(State().list_menu, nullptr);
    ASSERT_NE(State().options_menu, nullptr);

    online.friends.ports[0].count = 0;
    online.friends.ports[0].changed = true;
    Step();
    State().OpenFriendsList(*client);
    Step();
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{17}));
    EXPECT_STREQ(State().list_menu->items[0].label.GetChars(), "Your friends list is empty.");
    EXPECT_STREQ(State().list_menu->subtitle.GetChars(), "{b} Back");
    online.friends.ports[0].count = 1;
    online.friends.ports[0].changed = true;
    Step();
    Step();
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 7, 11, 2}));
}

// The service sends the same friends again and again: the cursor stays on
// the action the player moved to; a real change lays the list out anew.
TEST_F(OverlayMenusTest, TheSameFriendsAgainKeepTheCursor)
{
    lib->friends[0] = {FriendRecord(kEve, "Eve", kRequest)};
    SignIn();
    SeatPlayers();
    OpenOptions(0, kAdaPlayer);
    State().OpenFriendsList(*client);
    Step();
    qcOverlayMenu& menu = *State().list_menu;
    menu.selected = 1;
    online.friends.ports[0].changed = true;
    Step();
    EXPECT_EQ(State().list_menu->selected, 1u);
    online.friends.ports[0].count = 0;
    online.friends.ports[0].changed = true;
    Step();
    EXPECT_EQ(State().list_menu->selected, 0u);
}

// The feedback list: only when the owner has a race player, never about
// oneself; its items in their order; a confirmed complaint is sent; while
// it is on its way the list takes no input.
TEST_F(OverlayMenusTest, FeedbackListAboutOthersOnlyAndDeafWhileSending)
{
    SignIn();
    SeatPlayers();
    OpenOptions(0, kAdaPlayer);
    State().OpenPlayersList(*client);
    SelectMet(kRemy);
    Choose(5);
    ASSERT_EQ(State().state, qsInGameMenuState::kFeedbackList);
    EXPECT_STREQ(State().list_menu->title.GetChars(), "Feedback : Ada");
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0, 1, 2, 3, 5, 4, 6, 7}));
    EXPECT_EQ(State().list_menu->GetSelectedRecentPlayer(0)->user_id, kRemy);
    // About oneself: nothing to choose.
    State().list_menu->SetItemValue(client->players_met.PositionOf(kAda), 0);
    RebuildFeedbackItems(State(), *client, *State().list_menu);
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0}));
    State().list_menu->SetItemValue(client->players_met.PositionOf(kRemy), 0);
    RebuildFeedbackItems(State(), *client, *State().list_menu);
    // Cheating (id 4) is kind 2, which the service knows as its code 1.
    lib->log.clear();
    Confirm(4);
    EXPECT_EQ(Lines(lib->log, {"SendFeedback"}), (std::vector<std::string>{"SendFeedback 0 31 1"}));
    ASSERT_EQ(State().state, qsInGameMenuState::kFeedbackList);
    EXPECT_FALSE(online.CanSendFeedback());
    Choose(1);
    EXPECT_EQ(State().state, qsInGameMenuState::kFeedbackList);
    Step(0, &qcYoke::menu_b);
    EXPECT_EQ(State().state, qsInGameMenuState::kFeedbackList);
    online.feedback_task.Close();
    Step(0, &qcYoke::menu_b);
    EXPECT_EQ(State().state, qsInGameMenuState::kOptions);

    // Without a race player of its own the owner gets no feedback items.
    State().owner_player = 7;
    State().OpenPlayersList(*client);
    SelectMet(kRemy);
    RebuildFeedbackItems(State(), *client, *State().list_menu);
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0}));
}

// Joining a friend in this game: the session search for the friend's
// session and the session browser, or the sign-in screen accepting at once
// when not signed in; a friend in another game: the insert-disc line.
TEST_F(OverlayMenusTest, JoiningAFriendsGame)
{
    ASSERT_NE(qsInGameMenuState::s_joinFriendSession, nullptr);
    struct sCase {
        const char* what;
        bool signedIn;
        bool racing;
        s32 screen;
    };
    const sCase cases[] = {
        {"signed in: the session browser", true, false, 15},
        {"from a race this console runs: it leaves the race", true, true, 15},
        {"silently signed in: the sign-in first", false, false, 0},
    };
    SeatPlayers();
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.signedIn && !online.IsLoggedOn()) {
            SignIn();
        } else if (!c.signedIn) {
            online.Logoff();
            Frames(2);
            SignInSilently();
        }
        qsScreenHandOver::Reset();
        m_gui->history.count = 0;
        m_gui->history.Add(1);
        m_gui->history.Add(7);
        SetFriendState(0, kJoinable);
        Step();
        OpenOptions(0, kAdaPlayer);
        State().OpenFriendsList(*client);
        Step();
        app.front_end = !c.racing;
        const u32 left = server.left;
        Confirm(6);
        app.front_end = true;
        EXPECT_EQ(server.left - left, c.racing ? 1u : 0u);
        EXPECT_EQ(State().state, qsInGameMenuState::kClosing);
        EXPECT_EQ(State().list_menu, nullptr);
        EXPECT_EQ(State().options_menu, nullptr);
        EXPECT_EQ(State().confirm_menu, nullptr);
        EXPECT_EQ(m_gui->GetTopScreen(), c.screen);
        EXPECT_EQ(m_gui->IsInHistory(7), false);
        const qsSessionSearchRequest& search = qsScreenHandOver::sSearchRequest;
        EXPECT_EQ(search.join_invitation, 1);
        EXPECT_EQ(search.auto_join, 1);
        EXPECT_EQ(search.match_skill + search.match_track + search.match_players, 0);
        EXPECT_EQ(search.session_id[7], static_cast<u8>(kEve));
        EXPECT_EQ(std::count(search.session_id, search.session_id + 8, 0), 7);
        if (c.signedIn) {
            EXPECT_EQ(m_gui->race_settings.online, 1);
            EXPECT_EQ(qsScreenHandOver::sJoinPorts.count, 2u);
        } else {
            EXPECT_EQ(qsScreenHandOver::sStartPort, 0);
            EXPECT_TRUE(qsScreenHandOver::sAutoAccept);
        }
        Step();
        EXPECT_EQ(State().state, qsInGameMenuState::kIdle);
    }
    qsScreenHandOver::Reset();
}

TEST_F(OverlayMenusTest, AFriendInAnotherGameNeedsItsDisc)
{
    lib->friends[0] = {FriendRecord(kEve, "Eve", kJoinable, 0x12345678u)};
    lib->title_names[0x12345678u] = u"A Very Long Name Of Another Racing Game";
    SignIn();
    SeatPlayers();
    OpenOptions(0, kAdaPlayer);
    State().OpenFriendsList(*client);
    Step();
    Confirm(6);
    EXPECT_EQ(State().state, qsInGameMenuState::kFriendsList);
    ASSERT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0}));
    EXPECT_STREQ(State().list_menu->items[0].label.GetChars(),
                 "To join, insert the disc of A Very Long Name Of Another Ra");
    EXPECT_STREQ(State().list_menu->subtitle.GetChars(), "{b} Back");
    Step();
    EXPECT_EQ(MenuItemIds(State().list_menu), (std::vector<s32>{0}));
    Step(0, &qcYoke::menu_b);
    EXPECT_EQ(State().state, qsInGameMenuState::kOptions);
}

// The sign-out question: the automatic sign-in's item only where the
// console allows it; the answers 1 and 2 for its two items, 3 for B, only
// from the owner.
TEST_F(OverlayMenusTest, SignOutQuestion)
{
    struct sCase {
        const char* what;
        u32 config;
        std::vector<std::string> labels;
        s32 lastAnswer;
    };
    const sCase cases[] = {
        {"automatic sign-in allowed", 0, {"Sign out, then sign in automatically", "Sign everybody out"}, kSignOutAll},
        {"not allowed", 4, {"Sign everybody out"}, kSignOutAll},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        lib->config_value = c.config;
        online.BeginSilentSignIn();
        qsPopupMenu popup;
        popup.value1 = 0;
        BuildSignOutMenu(true, popup);
        ASSERT_NE(popup.menu, nullptr);
        EXPECT_EQ(popup.value2, 1);
        EXPECT_STREQ(popup.menu->title.GetChars(), "Are you sure?");
        std::vector<std::string> labels;
        for (const qsOverlayMenuItem& item : popup.menu->items) {
            labels.emplace_back(item.label.GetChars());
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(popup.menu->selected, 0u);
        Press(1, &qcYoke::menu_a);
        EXPECT_EQ(UpdateSignOutMenu(popup, client->local_players), kSignOutNothing);
        Press(0, &qcYoke::menu_a);
        EXPECT_EQ(UpdateSignOutMenu(popup, client->local_players),
                  c.labels.size() == 2 ? kSignOutSilent : kSignOutAll);
        popup.menu->selected = popup.menu->items.count - 1;
        EXPECT_EQ(UpdateSignOutMenu(popup, client->local_players), c.lastAnswer);
        Press(0, &qcYoke::menu_b);
        EXPECT_EQ(UpdateSignOutMenu(popup, client->local_players), kSignOutBack);
        BuildSignOutMenu(false, popup);
        EXPECT_EQ(popup.value2, 0);
        EXPECT_NE(popup.menu, nullptr);
        EXPECT_EQ(UpdateSignOutMenu(popup, client->local_players), kSignOutNothing);
        DestroyPopupMenu(popup);
    }
}
